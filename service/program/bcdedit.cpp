/*
 * Runs the system's boot configuration tool and hands back its exit code and its printed text.
 * RunBcdedit asks BcdeditPath for the full path, starts the program with both output streams on
 * one pipe, reads that pipe to its end and then collects the exit code. The owned handles close
 * themselves on each early return.
 */
#include "service/program/bcdedit.h"

#include <windows.h>

#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace service {

namespace {

constexpr DWORD kRunLimitMs = 60000;

}  // namespace

std::string BcdeditPath()
{
    wchar_t dir[MAX_PATH] = {};
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    if (wow64) {
        // A result of MAX_PATH or more is the size needed, not a length written, so the buffer
        // holds no usable path then.
        const UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
        if (n == 0 || n >= MAX_PATH)
            return {};
        return platform::Narrow(dir) + "\\Sysnative\\bcdedit.exe";
    }
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return {};
    return platform::Narrow(dir) + "\\bcdedit.exe";
}

int RunBcdedit(const std::vector<std::string>& arguments, std::string& output)
{
    output.clear();
    const std::string program = BcdeditPath();
    if (program.empty())
        return -1;
    std::string line = "\"" + program + "\"";
    // Every argument is a switch, an identifier in braces, an element name or a plain value.
    for (const std::string& argument : arguments)
        line += " " + argument;

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return -1;
    platform::OwnedHandle reader(readEnd);
    platform::OwnedHandle writer(writeEnd);
    // Both ends were created inheritable; the child needs just the writing one, so the reading end
    // is taken back.
    SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = nullptr;
    start.hStdOutput = writer.Get();
    start.hStdError = writer.Get();
    PROCESS_INFORMATION info{};
    // CreateProcessW may modify the command line in place, so it needs a writable buffer and not a
    // constant string.
    std::wstring wideLine = platform::Wide(line);
    const std::wstring wideProgram = platform::Wide(program);
    if (!CreateProcessW(wideProgram.c_str(), &wideLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &start, &info))
        return -1;
    const platform::OwnedHandle process(info.hProcess);
    const platform::OwnedHandle thread(info.hThread);
    // Ours closed, so that the read ends when bcdedit's copy closes.
    writer.Reset();
    char buffer[4096];
    DWORD got = 0;
    // Read before waiting for the exit: a child facing a full pipe would block and never finish.
    while (ReadFile(reader.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        output.append(buffer, got);
    if (WaitForSingleObject(process.Get(), kRunLimitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.Get(), 1);
        return -1;
    }
    // Starts at 1 so that a failed query does not look like success.
    DWORD code = 1;
    GetExitCodeProcess(process.Get(), &code);
    return static_cast<int>(code);
}

}  // namespace service
