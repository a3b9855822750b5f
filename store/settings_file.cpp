#include "store/settings_file.h"

#include <cstddef>

#include "store/file_text.h"
#include "store/line_codec.h"

namespace {

constexpr char kListStart = 3;
constexpr char kListEnd = 4;
constexpr char kSeparator = '=';

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string TrimLeft(const std::string& s)
{
    std::size_t first = 0;
    while (first < s.size() && IsBlank(s[first]))
        ++first;
    return s.substr(first);
}

std::string Trim(const std::string& s)
{
    std::string t = TrimLeft(s);
    std::size_t end = t.size();
    while (end > 0 && IsBlank(t[end - 1]))
        --end;
    t.resize(end);
    return t;
}


std::string NameOf(const std::string& line, char separator)
{
    const std::size_t at = line.find(separator);
    return at == std::string::npos ? std::string() : line.substr(0, at);
}

std::string ValueOf(const std::string& line, char separator)
{
    const std::size_t at = line.find(separator);
    return at == std::string::npos ? std::string() : line.substr(at + 1);
}

bool IsListMark(const std::string& value) { return value.size() == 1 && value[0] == kListStart; }

bool IsListEnd(const std::string& line) { return line.size() == 1 && line[0] == kListEnd; }

// From a line with code 3 on, nothing is a header or key until a code-4 line.
bool OpensList(const std::string& line) { return line.find(kListStart) != std::string::npos; }

// Tracks which section the scan is in and recognises the target key's lines.
class SectionScan {
public:
    SectionScan(const std::string& section, const std::string& key) : section_(section), key_(key) {}

    // Trims a header line in place and moves into its section. True when the line
    // is a header that closes the target section.
    bool TakeHeader(std::string& line)
    {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] != '[')
            return false;
        const std::size_t close = trimmed.find(']', 1);
        if (close == std::string::npos)
            return false;
        line = trimmed;
        const bool closesTarget = inSection_;
        inSection_ = store::SameName(trimmed.substr(1, close - 1), section_);
        return closesTarget;
    }

    bool InSection() const { return inSection_; }

    bool IsSingleValue(const std::string& line) const { return IsKey(line) && !IsListMark(ValueOf(line, kSeparator)); }

    bool IsListStart(const std::string& line) const { return IsKey(line) && IsListMark(ValueOf(line, kSeparator)); }

private:
    bool IsKey(const std::string& line) const
    {
        return inSection_ && store::SameName(NameOf(TrimLeft(line), kSeparator), key_);
    }

    const std::string& section_;
    const std::string& key_;
    bool inSection_ = false;
};

}  // namespace

namespace store {

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

std::string TempFileName(const std::string& fileName)
{
    // A dot before the last path or drive separator belongs to a directory name.
    const std::size_t nameStart = fileName.find_last_of("\\/:");
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) {
        return fileName + ".$$$";
    }
    return fileName.substr(0, dot) + ".$$$";
}

SettingsFile::SettingsFile(const std::string& fileName, Scrambling form, platform::FileSystem& files) : files_(files)
{
    fileName_.clear();
    SetFile(fileName, form);
}

void SettingsFile::SetFile(const std::string& fileName, Scrambling form)
{
    fileName_ = fileName;
    form_ = form;
}

bool SettingsFile::ReadString(const std::string& section, const std::string& key, std::string& value)
{
    value.clear();
    SectionScan scan(section, key);
    bool inList = false;
    for (std::string line : ReadLines()) {
        if (IsListEnd(line))
            inList = false;
        if (!inList) {
            scan.TakeHeader(line);
            if (scan.IsSingleValue(line)) {
                value = ValueOf(line, kSeparator);
                return true;
            }
        }
        if (OpensList(line))
            inList = true;
    }
    return false;
}

void SettingsFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    if (value.find(kListStart) != std::string::npos)
        throw store::UnstorableText("The value of \"" + key +
                                    "\" holds the control character 3, which the settings file cannot keep.");
    const std::vector<std::string> lines = ReadLines();
    const std::string keyLine = TrimLeft(key) + kSeparator + value;
    SectionScan scan(section, key);
    bool inList = false;
    bool done = false;
    std::string out;
    for (std::string line : lines) {
        bool closesTarget = false;
        bool matched = false;
        if (!inList) {
            closesTarget = scan.TakeHeader(line) && !done;
            matched = scan.IsSingleValue(line);
        }
        if (closesTarget) {
            // Written before the header even when it reopens a section of the same name,
            // so that header and the lines under it are kept.
            AppendLine(out, keyLine);
            AppendLine(out, line);
            done = true;
        } else if (matched) {
            // The first match is replaced; later ones in same-named sections are dropped.
            if (!done)
                AppendLine(out, keyLine);
            done = true;
        } else {
            AppendLine(out, line);
        }
        if (OpensList(line))
            inList = true;
        if (IsListEnd(line))
            inList = false;
    }
    if (!done) {
        if (!scan.InSection())
            AppendLine(out, "[" + Trim(section) + "]");
        AppendLine(out, keyLine);
    }
    PutInPlace(out);
}

void SettingsFile::ReadStrings(const std::string& section, const std::string& key, std::vector<std::string>& list)
{
    list.clear();
    SectionScan scan(section, key);
    bool inList = false;
    bool collecting = false;
    for (std::string line : ReadLines()) {
        if (IsListEnd(line)) {
            inList = false;
            if (collecting)
                return;
        }
        if (collecting)
            list.push_back(line);
        if (!inList) {
            scan.TakeHeader(line);
            if (scan.IsListStart(line))
                collecting = true;
        }
        if (OpensList(line))
            inList = true;
    }
}

void SettingsFile::WriteStrings(const std::string& section, const std::string& key,
                                const std::vector<std::string>& list)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].find(kListStart) != std::string::npos || IsListEnd(list[i]))
            throw store::UnstorableText("Line " + std::to_string(i + 1) + " of \"" + key +
                                        "\" holds a control character (3, or 4 alone) that the settings file "
                                        "cannot keep.");
    }
    const std::vector<std::string> lines = ReadLines();
    std::string block;
    AppendLine(block, TrimLeft(key) + kSeparator + kListStart);
    for (const std::string& item : list)
        AppendLine(block, item);
    AppendLine(block, std::string(1, kListEnd));

    SectionScan scan(section, key);
    bool inList = false;
    bool dropping = false;  // inside a matched old block, up to its code-4 line
    bool done = false;
    std::string out;
    for (std::string line : lines) {
        bool closesTarget = false;
        if (!inList) {
            closesTarget = scan.TakeHeader(line) && !done;
            if (scan.IsListStart(line))
                dropping = true;
        }
        if (closesTarget) {
            // As for single values: the header after the block is always kept.
            out += block;
            AppendLine(out, line);
            done = true;
            dropping = false;
        } else if (dropping) {
            if (!done)
                out += block;
            done = true;
        } else {
            AppendLine(out, line);
        }
        if (OpensList(line))
            inList = true;
        if (IsListEnd(line)) {
            inList = false;
            dropping = false;
        }
    }
    if (!done) {
        if (!scan.InSection())
            AppendLine(out, "[" + Trim(section) + "]");
        out += block;
    }
    PutInPlace(out);
}

std::vector<std::string> SettingsFile::ReadLines()
{
    return DecodeFileLines(DecodeLines(files_.ReadAll(fileName_), form_));
}

void SettingsFile::AppendLine(std::string& out, const std::string& line) const { store::AppendLine(out, line, form_); }

// The old file is only ever replaced by a complete copy, so a failure at any step leaves
// it readable; the temporary file goes in every case.
void SettingsFile::PutInPlace(const std::string& content)
{
    const std::string temp = store::TempFileName(fileName_);
    bool cleared = false;
    try {
        files_.WriteAll(temp, content);
        attributes_ = files_.GetAttributes(fileName_);
        // The file vanished since it was read: copying now would create it.
        if (attributes_ == platform::kInvalidAttributes)
            throw platform::FileError(2, fileName_);
        files_.SetAttributes(fileName_, 0);
        cleared = true;
        // A refused copy leaves the old file whole, and the caller is told: the save did not happen.
        if (const int error = files_.CopyOver(temp, fileName_))
            throw platform::FileError(error, fileName_);
        files_.SetAttributes(fileName_, attributes_);
        cleared = false;
    } catch (...) {
        try {
            if (cleared)
                files_.SetAttributes(fileName_, attributes_);
            files_.Delete(temp);
        } catch (...) {
            // The first failure is the one worth reporting.
        }
        throw;
    }
    files_.Delete(temp);
}

}  // namespace store
