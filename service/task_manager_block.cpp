/*
 * Moves an account's Task Manager policy value between the registry and a small text file. Block
 * reads the value, stores it and then writes the blocking one; Release and ReleaseAll write the
 * stored value back and then drop it from the file. No held values stay in memory between calls:
 * each operation loads the file afresh, so the file is the shared state. The free functions turn
 * the map of values into lines and back.
 */
#include "service/task_manager_block.h"

#include <cctype>
#include <sstream>
#include <utility>

namespace service {

namespace {

const char kHex[] = "0123456789abcdef";
const char kAbsent[] = "absent";

// Bytes are taken as unsigned char because a negative char would index kHex before its start. The
// bytes 01 00 00 00 become "01000000".
std::string ToHex(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        text += kHex[c >> 4];
        text += kHex[c & 15];
    }
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Empty text succeeds with empty bytes, which is how a present value without data is read. After a
// bad digit, bytes may hold the part decoded so far.
bool FromHex(const std::string& text, std::string& bytes)
{
    if (text.size() % 2)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

// Ten digits hold 4294967295, the largest 32-bit type, and the limit keeps std::stoull within its
// range, so this test must come before that call.
bool AllDigits(const std::string& text)
{
    if (text.empty() || text.size() > 10)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace

PolicyValue DisabledTaskManager() { return {true, kRegDword, std::string("\x01\x00\x00\x00", 4)}; }

bool IsSidString(const std::string& sid)
{
    if (sid.size() < 5 || sid.compare(0, 4, "S-1-") != 0 || sid.back() == '-')
        return false;
    for (std::size_t i = 4; i < sid.size(); ++i) {
        const char c = sid[i];
        // A dash is refused after another dash. As i starts at 4, sid[i - 1] is at first the
        // prefix's own dash, so "S-1--5" fails.
        if (c == '-' ? sid[i - 1] == '-' : !std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::string FormatPriorValues(const PriorValues& values)
{
    std::string text;
    for (const auto& [sid, value] : values) {
        text += sid;
        if (value.present)
            text += " " + std::to_string(value.type) + " " + ToHex(value.data);
        else
            text += std::string(" ") + kAbsent;
        text += "\n";
    }
    return text;
}

bool ParsePriorValues(const std::string& text, PriorValues& values)
{
    PriorValues parsed;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::istringstream fields(line);
        std::string sid, first, data, extra;
        fields >> sid >> first;
        // A second line for one SID refuses the whole text, since nothing tells which of the two
        // is the true prior value.
        if (!IsSidString(sid) || first.empty() || parsed.count(sid))
            return false;
        PolicyValue value;
        if (first == kAbsent) {
            if (fields >> extra)
                return false;
        } else {
            // An empty value has no data field.
            fields >> data;
            if (!AllDigits(first) || std::stoull(first) > 0xFFFFFFFFull || (fields >> extra) ||
                !FromHex(data, value.data))
                return false;
            value.present = true;
            value.type = static_cast<std::uint32_t>(std::stoull(first));
        }
        parsed[sid] = value;
    }
    values = std::move(parsed);
    return true;
}

TaskManagerBlock::TaskManagerBlock(std::string stateFile, platform::FileSystem& files, PolicyRegistry registry,
                                   std::function<void(const std::string& path)> secureFile)
    : stateFile_(std::move(stateFile)),
      files_(files),
      registry_(std::move(registry)),
      secureFile_(std::move(secureFile))
{
}

PriorValues TaskManagerBlock::Load()
{
    PriorValues values;
    if (files_.GetAttributes(stateFile_) == platform::kInvalidAttributes)
        return values;
    try {
        // A file that does not read as prior values holds nothing that could be put back.
        ParsePriorValues(files_.ReadAll(stateFile_), values);
    } catch (const platform::FileError&) {
    }
    return values;
}

void TaskManagerBlock::Store(const PriorValues& values)
{
    if (values.empty()) {
        files_.Delete(stateFile_);
        return;
    }
    files_.WriteAll(stateFile_, FormatPriorValues(values));
    if (secureFile_)
        secureFile_(stateFile_);
}

bool TaskManagerBlock::Holds(const std::string& sid) { return Load().count(sid) != 0; }

bool TaskManagerBlock::Block(const std::string& sid)
{
    if (!IsSidString(sid))
        return false;
    PriorValues values = Load();
    // With an entry already held, the registry may contain the block's own 1; reading it again
    // would lose the true prior value.
    if (!values.count(sid)) {
        // An empty optional means the value could not be read; one that is merely absent has
        // present false and is stored as such.
        const std::optional<PolicyValue> prior = registry_.read(sid);
        if (!prior)
            return false;
        values[sid] = *prior;
        // Kept before the change: a crash after the write still finds what to put back.
        try {
            Store(values);
        } catch (const platform::FileError&) {
            return false;
        }
    }
    return registry_.write(sid, DisabledTaskManager());
}

bool TaskManagerBlock::Release(const std::string& sid)
{
    PriorValues values = Load();
    const auto found = values.find(sid);
    if (found == values.end())
        return true;
    // The registry comes first: if storing then fails, the entry stays in the file and a later
    // release writes the same value again.
    if (!registry_.write(sid, found->second))
        return false;
    values.erase(found);
    try {
        Store(values);
    } catch (const platform::FileError&) {
        return false;
    }
    return true;
}

bool TaskManagerBlock::ReleaseAll()
{
    PriorValues values = Load();
    PriorValues left;
    for (const auto& [sid, value] : values)
        if (!registry_.write(sid, value))
            left[sid] = value;
    // When none could be written, the file is already right and is left alone. With 3 held and 1
    // failing, it is rewritten with that 1 and the result is false.
    if (left.size() == values.size() && !left.empty())
        return false;
    try {
        Store(left);
    } catch (const platform::FileError&) {
        return false;
    }
    return left.empty();
}

}  // namespace service
