/*
 * Keeps a set of account names as lines of one text file and holds no copy of it in memory. Locked
 * looks for a line equal to the name, while Set reads the whole list, rebuilds it with or without
 * the name and writes it back only when that changes something.
 */
#include "service/account_locks.h"

#include <utility>
#include <vector>

namespace service {
namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

}  // namespace

AccountLocks::AccountLocks(platform::FileSystem& files, std::string fileName)
    : files_(files), fileName_(std::move(fileName))
{
}

bool AccountLocks::Locked(const std::string& account)
{
    std::string text;
    try {
        text = files_.ReadAll(fileName_);
    } catch (const platform::FileError&) {
        return false;
    }
    for (const std::string& line : Lines(text))
        if (line == account)
            return true;
    return false;
}

bool AccountLocks::Set(const std::string& account, bool locked)
{
    // A line break in the name would be read back as two entries, and Lines drops an empty line,
    // so neither kind of name could be found again.
    if (account.empty() || account.find_first_of("\r\n") != std::string::npos)
        return false;
    std::vector<std::string> lines;
    try {
        if (files_.GetAttributes(fileName_) != platform::kInvalidAttributes)
            lines = Lines(files_.ReadAll(fileName_));
    } catch (const platform::FileError&) {
        return false;
    }
    std::string text;
    bool listed = false;
    // Unlocking drops every matching line, duplicates included: "a", "b", "b" without "b" leaves
    // "a".
    for (const std::string& line : lines) {
        if (line == account) {
            listed = true;
            if (!locked)
                continue;
        }
        text += line + "\n";
    }
    // The list already says what was asked, so the file is not rewritten.
    if (listed == locked)
        return true;
    if (locked)
        text += account + "\n";
    try {
        files_.WriteAll(fileName_, text);
    } catch (const platform::FileError&) {
        return false;
    }
    return true;
}

}  // namespace service
