// File services over kernel32; UTF-8 paths become UTF-16 at each call.
#include <windows.h>

#include "platform/files.h"
#include "platform/win32/file_io_win32.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace {

class Win32Files : public FileSystem {
public:
    std::string ReadAll(const std::string& path) override
    {
        const OwnedHandle f(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f)
            throw FileError(LastFileErrorCode(), path);
        return ReadToEnd(f.Get(), path);
    }

    void WriteAll(const std::string& path, const std::string& content) override
    {
        const OwnedHandle f(
            CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f)
            throw FileError(LastFileErrorCode(), path);
        WriteOut(f.Get(), content, path);
    }

    void AppendText(const std::string& path, const std::string& text) override
    {
        const OwnedHandle f(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f)
            throw FileError(LastFileErrorCode(), path);
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(f.Get(), zero, nullptr, FILE_END))
            throw FileError(LastFileErrorCode(), path);
        WriteOut(f.Get(), text, path);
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
