// File services over kernel32; UTF-8 paths become UTF-16 at each call.
#include <windows.h>

#include "platform/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace {

int LastErrorCode()
{
    const DWORD err = GetLastError();
    return err == ERROR_HANDLE_DISK_FULL || err == ERROR_DISK_FULL ? 101 : static_cast<int>(err);
}

class Win32Files : public FileSystem {
public:
    std::string ReadAll(const std::string& path) override
    {
        const OwnedHandle f(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f)
            throw FileError(LastErrorCode(), path);
        std::string content;
        char buffer[16384];
        DWORD got = 0;
        for (;;) {
            if (!ReadFile(f.Get(), buffer, sizeof buffer, &got, nullptr))
                throw FileError(LastErrorCode(), path);
            if (got == 0)
                break;
            content.append(buffer, got);
        }
        return content;
    }

    void WriteAll(const std::string& path, const std::string& content) override
    {
        const OwnedHandle f(
            CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f)
            throw FileError(LastErrorCode(), path);
        DWORD written = 0;
        if (!content.empty() &&
            (!WriteFile(f.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
             written != content.size()))
            throw FileError(LastErrorCode(), path);
    }

    void AppendText(const std::string& path, const std::string& text) override
    {
        const OwnedHandle f(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f)
            throw FileError(LastErrorCode(), path);
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(f.Get(), zero, nullptr, FILE_END))
            throw FileError(LastErrorCode(), path);
        DWORD written = 0;
        if (!text.empty() && (!WriteFile(f.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
                              written != text.size()))
            throw FileError(LastErrorCode(), path);
    }

    std::uint32_t GetAttributes(const std::string& path) override { return GetFileAttributesW(Wide(path).c_str()); }

    bool SetAttributes(const std::string& path, std::uint32_t attributes) override
    {
        // Zero means "none of them"; the API spells that FILE_ATTRIBUTE_NORMAL.
        return SetFileAttributesW(Wide(path).c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL) != 0;
    }

    int CopyOver(const std::string& source, const std::string& target) override
    {
        return CopyFileW(Wide(source).c_str(), Wide(target).c_str(), FALSE) ? 0 : static_cast<int>(GetLastError());
    }

    bool Delete(const std::string& path) override { return DeleteFileW(Wide(path).c_str()) != 0; }
};

}  // namespace

FileSystem& SystemFiles()
{
    static Win32Files files;
    return files;
}

}  // namespace platform
