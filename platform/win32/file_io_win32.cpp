#include "platform/win32/file_io_win32.h"

#include "platform/files.h"

namespace platform {

int LastFileErrorCode()
{
    const DWORD err = GetLastError();
    return err == ERROR_HANDLE_DISK_FULL || err == ERROR_DISK_FULL ? 101 : static_cast<int>(err);
}

std::string ReadToEnd(HANDLE file, const std::string& path)
{
    std::string content;
    char buffer[16384];
    DWORD got = 0;
    for (;;) {
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr))
            throw FileError(LastFileErrorCode(), path);
        if (got == 0)
            return content;
        content.append(buffer, got);
    }
}

void WriteOut(HANDLE file, const std::string& text, const std::string& path)
{
    DWORD written = 0;
    if (!text.empty() &&
        (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size()))
        throw FileError(LastFileErrorCode(), path);
}

}  // namespace platform
