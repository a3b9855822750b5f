// Host file services over the C++ library, for the native build. The host file system has
// no DOS attributes: an existing file reports none, and setting them is accepted.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/files.h"

namespace platform {
namespace {

constexpr int kAccessDenied = 5;  // the run-time library's code for a refused file

// Translates errno into the codes IoErrorText has wording for, so ENOSPC (disk full) becomes 101.
// Values not listed pass through unchanged.
int ErrnoToCode(int err)
{
    switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR: return 5;
    case ENOSPC: return 101;
    default: return err;
    }
}

class HostFiles : public FileSystem {
public:
    std::string ReadAll(const std::string& path) override
    {
        std::error_code ec;
        // On POSIX systems a directory can be opened for reading and fail only at the first read,
        // so it is refused here. If the query itself fails it yields false, and the opening below
        // reports the problem.
        if (std::filesystem::is_directory(path, ec))
            throw FileError(5, path);
        // Streams do not clear errno, so an old value could be mistaken for the cause. If the
        // failed opening leaves it at 0, ENOENT is assumed and the caller gets code 2.
        errno = 0;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw FileError(ErrnoToCode(errno ? errno : ENOENT), path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void WriteAll(const std::string& path, const std::string& content) override
    {
        errno = 0;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            throw FileError(ErrnoToCode(errno ? errno : EACCES), path);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Closing flushes the buffer, so a write that fails late shows in the stream state only
        // now. The check must follow it; a failure at this stage is reported as 101.
        out.close();
        if (!out)
            throw FileError(101, path);
    }

    void AppendText(const std::string& path, const std::string& text) override
    {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec))
            throw FileError(5, path);
        errno = 0;
        // Append mode creates a missing file and puts the text after the existing content, which
        // WriteAll's truncation would discard.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        if (!out)
            throw FileError(ErrnoToCode(errno ? errno : EACCES), path);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out)
            throw FileError(101, path);
    }

    std::uint32_t GetAttributes(const std::string& path) override
    {
        std::error_code ec;
        // A query that ends in an error also counts as a missing file.
        return std::filesystem::exists(path, ec) ? 0 : kInvalidAttributes;
    }

    bool SetAttributes(const std::string& path, std::uint32_t) override
    {
        std::error_code ec;
        // Changes nothing: true means only that the path exists.
        return std::filesystem::exists(path, ec);
    }

    int CopyOver(const std::string& source, const std::string& target) override
    {
        std::error_code ec;
        // The error_code overload keeps failures from throwing; whatever the cause, the caller
        // gets 5.
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
        return ec ? kAccessDenied : 0;
    }

    bool Delete(const std::string& path) override
    {
        std::error_code ec;
        // False both when there was nothing to remove and when the removal failed.
        return std::filesystem::remove(path, ec);
    }
};

}  // namespace

FileSystem& SystemFiles()
{
    static HostFiles files;
    return files;
}

}  // namespace platform
