// File services the settings store needs. The portable core sees only this interface;
// the Win32 build implements it over kernel32, the host build over the C++ library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// A failed file operation: the system's error code, its text and the file at fault.
class FileError : public std::runtime_error {
public:
    FileError(int code, const std::string& fileName);
    int Code() const { return code_; }
    const std::string& Text() const { return text_; }
    const std::string& FileName() const { return fileName_; }

private:
    int code_;
    std::string text_;
    std::string fileName_;
};

// The run-time library's wording for an I/O error code ("File not found" for 2).
std::string IoErrorText(int code);

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Whole content of an existing file; throws FileError when it cannot be read.
    virtual std::string ReadAll(const std::string& path) = 0;
    // Creates or truncates the file with this content; throws FileError on failure.
    virtual void WriteAll(const std::string& path, const std::string& content) = 0;
    // Adds the text at the end of the file, creating it when missing; the file is closed
    // again on return. Throws FileError on failure.
    virtual void AppendText(const std::string& path, const std::string& text) = 0;
    // GetFileAttributes semantics; kInvalidAttributes when the file is missing.
    virtual std::uint32_t GetAttributes(const std::string& path) = 0;
    // SetFileAttributes semantics: 0 clears read-only, hidden and system.
    virtual bool SetAttributes(const std::string& path, std::uint32_t attributes) = 0;
    // Copies source over target, overwriting it: 0 when copied, else the system's error code.
    virtual int CopyOver(const std::string& source, const std::string& target) = 0;
    virtual bool Delete(const std::string& path) = 0;
};

constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;
constexpr std::uint32_t kAttrReadOnly = 0x1;
constexpr std::uint32_t kAttrHidden = 0x2;
constexpr std::uint32_t kAttrSystem = 0x4;

// The machine's own file system.
FileSystem& SystemFiles();

}  // namespace platform
