// SettingsFile: a sectioned text file of key=value lines and multi-line list blocks,
// stored plain or line-scrambled. Holds no file open between operations: each one
// scans the file from the start, and each write puts a complete new copy in place.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "store/line_codec.h"

namespace store {

// Section and key names match as the file's readers always matched them: a to z fold, other
// letters are compared as written.
bool SameName(const std::string& a, const std::string& b);

class SettingsFile {
public:
    SettingsFile(const std::string& fileName, Scrambling form, platform::FileSystem& files = platform::SystemFiles());

    void SetFile(const std::string& fileName, Scrambling form);

    // All four throw platform::FileError when the file is missing or cannot be
    // read or rewritten; the file is then left as it was. The writes throw
    // store::UnstorableText, before touching the file, for a value or list item holding
    // the character of code 3 and for an item that is the character of code 4 alone:
    // written, such text would end or start a list block and turn the lines after it
    // into keys.
    bool ReadString(const std::string& section, const std::string& key, std::string& value);
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void ReadStrings(const std::string& section, const std::string& key, std::vector<std::string>& list);
    void WriteStrings(const std::string& section, const std::string& key, const std::vector<std::string>& list);

    const std::string& FileName() const { return fileName_; }

private:
    std::vector<std::string> ReadLines();
    void PutInPlace(const std::string& content);
    void AppendLine(std::string& out, const std::string& line) const;

    std::string fileName_;
    std::uint32_t attributes_ = 0;
    Scrambling form_ = Scrambling::Plain;
    platform::FileSystem& files_;
};

class UnstorableText : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The file a write builds its new copy in: same directory and name, extension ".$$$".
std::string TempFileName(const std::string& fileName);

}  // namespace store
