/*
 * Keeps whole files as strings in a map keyed by the exact path text, so a save through
 * SettingsFile touches no disk. PutInPlace there writes a temporary entry, copies it over the main
 * path and deletes it, after which Content holds the result. The constructor's path cannot be
 * deleted, so the lookup in Content always succeeds.
 */
#include "store/memory_file.h"

namespace store {

namespace {
constexpr int kFileNotFound = 2;
constexpr std::uint32_t kArchive = 0x20;
}  // namespace

MemoryFile::MemoryFile(const std::string& path, const std::string& content) : path_(path) { files_[path] = content; }

const std::string& MemoryFile::Content() const { return files_.at(path_); }

std::string MemoryFile::ReadAll(const std::string& path)
{
    const auto found = files_.find(path);
    if (found == files_.end())
        throw platform::FileError(kFileNotFound, path);
    return found->second;
}

void MemoryFile::WriteAll(const std::string& path, const std::string& content) { files_[path] = content; }

// A path not yet in the map starts out empty here.
void MemoryFile::AppendText(const std::string& path, const std::string& text) { files_[path] += text; }

std::uint32_t MemoryFile::GetAttributes(const std::string& path)
{
    return files_.count(path) ? kArchive : platform::kInvalidAttributes;
}

// Nothing is stored: GetAttributes still answers 0x20 after a call with 0.
bool MemoryFile::SetAttributes(const std::string& path, std::uint32_t) { return files_.count(path) != 0; }

int MemoryFile::CopyOver(const std::string& source, const std::string& target)
{
    const auto found = files_.find(source);
    if (found == files_.end())
        return kFileNotFound;
    files_[target] = found->second;
    return 0;
}

bool MemoryFile::Delete(const std::string& path)
{
    // The file itself stays: its content is what the caller takes away.
    if (path == path_)
        return false;
    return files_.erase(path) != 0;
}

}  // namespace store
