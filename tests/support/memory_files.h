// A file system held in memory, for tests of code that reads and rewrites files: it keeps
// contents and attributes, records every call, and can be told to fail where a real disk
// might. Paths are compared exactly as given.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace test_support {

constexpr std::uint32_t kAttrArchive = 0x20;
constexpr std::uint32_t kAttrNormal = 0x80;

class MemoryFiles : public platform::FileSystem {
public:
    // Setup and inspection; none of these is recorded in Calls().
    void Put(const std::string& path, const std::string& content, std::uint32_t attributes = kAttrArchive);
    bool Exists(const std::string& path) const;
    std::string Content(const std::string& path) const;  // empty when missing
    std::vector<std::string> Paths() const;              // sorted
    // Every FileSystem call in order, e.g. "SetAttributes c:\msdos.sys 7".
    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    // WriteAll, or AppendText to a missing file, at this path throws FileError(code) and
    // creates nothing.
    void FailCreate(const std::string& path, int code = 5);
    // WriteAll to this path creates the file empty, then throws FileError(code), as a full disk does.
    void FailWriteAfterCreate(const std::string& path, int code = 101);
    // CopyOver fails (access denied) and leaves the target as it was.
    void FailCopies(bool fail = true) { failCopies_ = fail; }

    std::string ReadAll(const std::string& path) override;
    void WriteAll(const std::string& path, const std::string& content) override;
    void AppendText(const std::string& path, const std::string& text) override;
    std::uint32_t GetAttributes(const std::string& path) override;
    bool SetAttributes(const std::string& path, std::uint32_t attributes) override;
    int CopyOver(const std::string& source, const std::string& target) override;
    bool Delete(const std::string& path) override;

private:
    struct File {
        std::string content;
        std::uint32_t attributes = kAttrArchive;
    };

    void Record(const std::string& call) { calls_.push_back(call); }

    std::map<std::string, File> files_;
    std::map<std::string, int> failCreate_;
    std::map<std::string, int> failAfterCreate_;
    bool failCopies_ = false;
    std::vector<std::string> calls_;
};

}  // namespace test_support
