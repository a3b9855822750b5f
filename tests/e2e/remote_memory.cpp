/*
 * Reads texts, rectangles and button ids out of common controls that live in another process. Each
 * reader opens the window's process, allocates a RemoteBuffer there, sends the control a message
 * carrying that buffer's address, then copies the filled bytes back. Failures surface as an empty
 * string, zero rectangle or shorter list, not as errors. The structures are laid out as this
 * process compiles them, so both processes need the same bitness.
 */
#include "tests/e2e/remote_memory.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace {

constexpr UINT kSendLimitMs = 5000;

}  // namespace

RemoteBuffer::RemoteBuffer(HANDLE process, std::size_t size)
    : process_(process), address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))
{
}

RemoteBuffer::~RemoteBuffer()
{
    // MEM_RELEASE requires size 0 and a process handle that is still open, so the readers close
    // theirs only after an inner block has destroyed the buffer.
    if (address_)
        VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
}

bool RemoteBuffer::Write(const void* data, std::size_t size)
{
    SIZE_T done = 0;
    // A partial copy counts as failure, as does a buffer that was never allocated.
    return address_ && WriteProcessMemory(process_, address_, data, size, &done) && done == size;
}

bool RemoteBuffer::Read(void* data, std::size_t size) const
{
    SIZE_T done = 0;
    return address_ && ReadProcessMemory(process_, address_, data, size, &done) && done == size;
}

LRESULT SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    // A timeout and a genuine zero answer look the same to the caller.
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendLimitMs, &result))
        return 0;
    return static_cast<LRESULT>(result);
}

HANDLE OpenWindowProcess(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // If the window is gone, pid stays 0 and OpenProcess returns null.
    return OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION, FALSE,
                       pid);
}

std::string StatusPanelText(HWND statusBar, int panel)
{
    HANDLE process = OpenWindowProcess(statusBar);
    if (!process)
        return "";
    std::string text;
    {
        const LRESULT info = SendWithTimeout(statusBar, SB_GETTEXTLENGTHA, panel, 0);
        // The high word holds the drawing type, so only the low word is the length; a 5-character
        // text needs 6 bytes with its terminator.
        const std::size_t length = LOWORD(info);
        RemoteBuffer buffer(process, length + 1);
        std::vector<char> local(length + 1, '\0');
        if (buffer.Valid() && buffer.Write(local.data(), local.size())) {
            SendWithTimeout(statusBar, SB_GETTEXTA, panel, buffer.Address());
            if (buffer.Read(local.data(), local.size()))
                text = local.data();
        }
    }
    CloseHandle(process);
    return text;
}

std::string TooltipText(HWND tooltip)
{
    HANDLE process = OpenWindowProcess(tooltip);
    if (!process)
        return "";
    std::string text;
    {
        // The record, then the buffer its text pointer names, both in the other process.
        constexpr std::size_t kTextSize = 1024;
        RemoteBuffer buffer(process, sizeof(TTTOOLINFOA) + kTextSize);
        std::vector<char> local(sizeof(TTTOOLINFOA) + kTextSize, '\0');
        TTTOOLINFOA info{};
        info.cbSize = sizeof info;
        // This address is meaningful only in the other process, so the text is later read at the
        // same offset in the local copy.
        info.lpszText = reinterpret_cast<LPSTR>(buffer.Address() + sizeof info);
        std::copy_n(reinterpret_cast<const char*>(&info), sizeof info, local.data());
        if (buffer.Valid() && buffer.Write(local.data(), local.size()) &&
            SendWithTimeout(tooltip, TTM_ENUMTOOLSA, 0, buffer.Address()) && buffer.Read(local.data(), local.size())) {
            local.back() = '\0';
            text = local.data() + sizeof info;
        }
    }
    CloseHandle(process);
    return text;
}

RECT TabItemRect(HWND tabControl, int index)
{
    RECT r{};
    HANDLE process = OpenWindowProcess(tabControl);
    if (!process)
        return r;
    {
        RemoteBuffer buffer(process, sizeof r);
        if (buffer.Valid() && SendWithTimeout(tabControl, TCM_GETITEMRECT, index, buffer.Address()))
            buffer.Read(&r, sizeof r);
    }
    CloseHandle(process);
    return r;
}

std::vector<int> ToolbarButtonIds(HWND toolBar)
{
    std::vector<int> ids;
    HANDLE process = OpenWindowProcess(toolBar);
    if (!process)
        return ids;
    {
        RemoteBuffer button(process, sizeof(TBBUTTON));
        const int count = static_cast<int>(SendWithTimeout(toolBar, TB_BUTTONCOUNT, 0, 0));
        for (int i = 0; i < count && button.Valid(); ++i) {
            TBBUTTON info{};
            // Separators and failed fetches are skipped, so positions can shift: button 10,
            // separator, button 11 gives {10, 11}.
            if (SendWithTimeout(toolBar, TB_GETBUTTON, i, button.Address()) && button.Read(&info, sizeof info) &&
                !(info.fsStyle & BTNS_SEP))
                ids.push_back(info.idCommand);
        }
    }
    CloseHandle(process);
    return ids;
}
