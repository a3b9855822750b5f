#include "platform/win32/linkless_files.h"

#include <windows.h>

#include "platform/win32/file_io_win32.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace {

// The path itself opened, whatever it is; then refused when it is a link.
OwnedHandle OpenItself(const std::string& path, DWORD access, DWORD share, DWORD disposition)
{
    OwnedHandle f(CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!f)
        throw FileError(LastFileErrorCode(), path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(f.Get(), &info))
        throw FileError(LastFileErrorCode(), path);
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        throw FileError(kLinkRefused, path);
    return f;
}

class LinklessWin32Files : public FileSystem {
public:
    std::string ReadAll(const std::string& path) override
    {
        const OwnedHandle f = OpenItself(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        return ReadToEnd(f.Get(), path);
    }

    void WriteAll(const std::string& path, const std::string& content) override
    {
        // Opened before it is cut: CREATE_ALWAYS would empty what a link points to.
        const OwnedHandle f = OpenItself(path, GENERIC_WRITE, 0, OPEN_ALWAYS);
        if (!SetEndOfFile(f.Get()))
            throw FileError(LastFileErrorCode(), path);
        WriteOut(f.Get(), content, path);
    }

    void AppendText(const std::string& path, const std::string& text) override
    {
        const OwnedHandle f = OpenItself(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(f.Get(), zero, nullptr, FILE_END))
            throw FileError(LastFileErrorCode(), path);
        WriteOut(f.Get(), text, path);
    }

    std::uint32_t GetAttributes(const std::string& path) override { return GetFileAttributesW(Wide(path).c_str()); }

    bool SetAttributes(const std::string& path, std::uint32_t attributes) override
    {
        if (GetAttributes(path) & FILE_ATTRIBUTE_REPARSE_POINT)
            return false;
        return SetFileAttributesW(Wide(path).c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL) != 0;
    }

    int CopyOver(const std::string& source, const std::string& target) override
    {
        try {
            WriteAll(target, ReadAll(source));
        } catch (const FileError& e) {
            return e.Code();
        }
        return 0;
    }

    // A link is deleted itself, never what it points to.
    bool Delete(const std::string& path) override { return DeleteFileW(Wide(path).c_str()) != 0; }
};

}  // namespace

FileSystem& LinklessFiles()
{
    static LinklessWin32Files files;
    return files;
}

}  // namespace platform
