/*
 * Keeps files in a map from path to content and attributes, and answers the FileSystem calls from
 * it with the refusals a disk would give. Each FileSystem call records itself before it looks at
 * the map, so calls that go on to fail are in the record too. Tests seed the map and plan failures
 * by path; those plans stay in force after they fire.
 */
#include "tests/support/memory_files.h"

namespace test_support {

namespace {

// CopyOver refuses a target with any of these bits, whereas WriteAll, AppendText and Delete look
// at the read-only bit alone.
constexpr std::uint32_t kProtected = platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem;
constexpr int kAccessDenied = 5;

}  // namespace

void MemoryFiles::Put(const std::string& path, const std::string& content, std::uint32_t attributes)
{
    // Replaces content and attributes together, even for a read-only file or a path with a planned
    // failure.
    files_[path] = File{content, attributes};
}

bool MemoryFiles::Exists(const std::string& path) const { return files_.count(path) != 0; }

std::string MemoryFiles::Content(const std::string& path) const
{
    const auto it = files_.find(path);
    return it == files_.end() ? std::string() : it->second.content;
}

std::vector<std::string> MemoryFiles::Paths() const
{
    std::vector<std::string> paths;
    for (const auto& entry : files_)
        paths.push_back(entry.first);
    return paths;
}

void MemoryFiles::FailCreate(const std::string& path, int code) { failCreate_[path] = code; }

void MemoryFiles::FailWriteAfterCreate(const std::string& path, int code) { failAfterCreate_[path] = code; }

std::string MemoryFiles::ReadAll(const std::string& path)
{
    Record("ReadAll " + path);
    const auto it = files_.find(path);
    // A missing file gives code 2 here and in CopyOver.
    if (it == files_.end())
        throw platform::FileError(2, path);
    return it->second.content;
}

void MemoryFiles::WriteAll(const std::string& path, const std::string& content)
{
    Record("WriteAll " + path);
    const auto fail = failCreate_.find(path);
    // The planned failure comes before the lookup, so it also hits a file that exists and leaves
    // its content alone.
    if (fail != failCreate_.end())
        throw platform::FileError(fail->second, path);
    const auto it = files_.find(path);
    if (it != files_.end() && (it->second.attributes & platform::kAttrReadOnly) != 0) {
        throw platform::FileError(kAccessDenied, path);
    }
    // An existing file keeps its attributes; a new one starts with kAttrArchive.
    File& file = files_[path];
    const auto full = failAfterCreate_.find(path);
    if (full != failAfterCreate_.end()) {
        // The old content is already lost when this throws, so a caller that overwrites in place
        // is left with an empty file.
        file.content.clear();
        throw platform::FileError(full->second, path);
    }
    file.content = content;
}

void MemoryFiles::AppendText(const std::string& path, const std::string& text)
{
    Record("AppendText " + path);
    const auto it = files_.find(path);
    if (it == files_.end()) {
        // A planned create failure matters only while the file is missing; appending to an
        // existing file ignores it.
        const auto fail = failCreate_.find(path);
        if (fail != failCreate_.end())
            throw platform::FileError(fail->second, path);
    } else if ((it->second.attributes & platform::kAttrReadOnly) != 0) {
        throw platform::FileError(kAccessDenied, path);
    }
    files_[path].content += text;
}

// Windows reports a file without any attribute as "normal".
std::uint32_t MemoryFiles::GetAttributes(const std::string& path)
{
    Record("GetAttributes " + path);
    const auto it = files_.find(path);
    if (it == files_.end())
        return platform::kInvalidAttributes;
    return it->second.attributes == 0 ? kAttrNormal : it->second.attributes;
}

bool MemoryFiles::SetAttributes(const std::string& path, std::uint32_t attributes)
{
    Record("SetAttributes " + path + " " + std::to_string(attributes));
    const auto it = files_.find(path);
    if (it == files_.end())
        return false;
    // Stored as given, read-only files included, so clearing the bit makes a file writable again.
    it->second.attributes = attributes;
    return true;
}

// Like CopyFileA: a read-only, hidden or system target refuses to be overwritten, and
// the copy takes the source's attributes.
int MemoryFiles::CopyOver(const std::string& source, const std::string& target)
{
    Record("CopyOver " + source + " " + target);
    constexpr int kAccessDenied = 5;
    const auto from = files_.find(source);
    // Tested before the source, so with failures switched on even a missing source gives 5 rather
    // than 2.
    if (failCopies_)
        return kAccessDenied;
    if (from == files_.end())
        return 2;
    const auto to = files_.find(target);
    if (to != files_.end() && (to->second.attributes & kProtected) != 0)
        return kAccessDenied;
    const File copy = from->second;
    files_[target] = copy;
    return 0;
}

bool MemoryFiles::Delete(const std::string& path)
{
    Record("Delete " + path);
    const auto it = files_.find(path);
    if (it == files_.end() || (it->second.attributes & platform::kAttrReadOnly) != 0)
        return false;
    files_.erase(it);
    return true;
}

}  // namespace test_support
