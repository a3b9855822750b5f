// libFuzzer target for the settings store: the line codec and the four operations must
// survive any file, and whatever is written within the format's limits must read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "store/file_text.h"
#include "store/line_codec.h"
#include "store/settings_file.h"
#include "tests/support/memory_files.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kFile = "C:\\Vardex.v1\\Vardex.dat";

#define FUZZ_CHECK(condition)                                                            \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

// The fuzzer's bytes read as a script; past the end every read gives zero.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return pos_ >= size_; }
    std::uint8_t Byte() { return AtEnd() ? 0 : data_[pos_++]; }

    std::string Text(std::size_t maxLength)
    {
        std::string text;
        const std::size_t length = Byte() % (maxLength + 1);
        while (text.size() < length && !AtEnd())
            text += static_cast<char>(Byte());
        // The store holds UTF-8 and reads other bytes in the ANSI code page (its own tests cover
        // that): the texts here are what it reads back unchanged, no byte order mark in front.
        if (!store::IsUtf8(text))
            text = platform::AnsiToUtf8(text);
        while (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            text.erase(0, 3);
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string TrimLeft(const std::string& s)
{
    std::size_t first = 0;
    while (first < s.size() && IsBlank(s[first]))
        ++first;
    return s.substr(first);
}

std::string Trim(std::string s)
{
    s = TrimLeft(s);
    while (!s.empty() && IsBlank(s.back()))
        s.pop_back();
    return s;
}

std::string UpperAscii(std::string s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

std::string FlipCase(std::string s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// ---- The codec on any bytes ----

// Whatever a file decodes to must survive being written and read again.
store::Scrambling FormOf(bool scramble) { return scramble ? store::Scrambling::Scrambled : store::Scrambling::Plain; }

void CheckDecodeIsStable(const std::string& bytes, bool scramble)
{
    const Lines lines = store::DecodeLines(bytes, FormOf(scramble));
    std::string again;
    for (const std::string& line : lines)
        store::AppendLine(again, line, FormOf(scramble));
    FUZZ_CHECK(store::DecodeLines(again, FormOf(scramble)) == lines);
}

// ---- The store on any file, with any arguments ----

void RunOnAnyFile(const std::string& bytes, Input& in)
{
    const bool scramble = (in.Byte() & 1) != 0;
    const std::string section = in.Text(8);
    const std::string key = in.Text(8);
    const std::string value = in.Text(8);
    test_support::MemoryFiles files;
    files.Put(kFile, bytes);
    store::SettingsFile store(kFile, FormOf(scramble), files);
    std::string read;
    Lines items;
    store.ReadString(section, key, read);
    store.ReadStrings(section, key, items);
    // Text the format cannot keep is refused before the file is touched.
    const auto write = [&](const auto& doWrite) {
        const std::string before = files.Content(kFile);
        try {
            doWrite();
        } catch (const store::UnstorableText&) {
            FUZZ_CHECK(files.Content(kFile) == before);
        }
    };
    write([&] { store.WriteString(section, key, value); });
    write([&] { store.WriteStrings(section, key, {value, key}); });
    store.ReadString(section, key, read);
    store.ReadStrings(section, key, items);
    FUZZ_CHECK(files.Paths() == Lines{kFile});
}

// ---- Write then read, within the format's limits ----

// Code 3 would open a block anywhere; in plain files CR ends a line and byte 26 the text.
std::string Clean(const std::string& s, bool scramble, char alsoBanned)
{
    std::string out;
    for (char c : s) {
        if (c == 3 || c == alsoBanned)
            continue;
        if (!scramble && (c == '\r' || c == 26))
            continue;
        out += c;
    }
    return out;
}

// Names are drawn anew or reused, often in another letter case, so writes meet old lines.
class Names {
public:
    Names(Input& in, bool scramble) : in_(in), scramble_(scramble) {}

    // Trimmed, no ']': the header the store writes then reads back as this name.
    std::string Section()
    {
        return Pick(sections_, [this](std::string s) { return Trim(Clean(s, scramble_, ']')); });
    }

    // No '=', no leading blank, not empty (the empty key is every line without '='), and
    // no leading '[' (the key line could read as a header).
    std::string Key()
    {
        return Pick(keys_, [this](std::string s) {
            s = TrimLeft(Clean(s, scramble_, '='));
            return s.empty() || s[0] == '[' ? "k" + s : s;
        });
    }

    std::string Value() { return Clean(in_.Text(12), scramble_, 0); }

    // An item of code 4 alone would end its block early.
    std::string Item()
    {
        const std::string item = Value();
        return item == "\x04" ? std::string() : item;
    }

private:
    template <typename Sanitize>
    std::string Pick(Lines& pool, Sanitize sanitize)
    {
        const std::uint8_t choice = in_.Byte();
        if ((choice & 0x80) != 0 && !pool.empty()) {
            const std::string& name = pool[choice % pool.size()];
            return (choice & 0x40) != 0 ? FlipCase(name) : name;
        }
        pool.push_back(sanitize(in_.Text(8)));
        return pool.back();
    }

    Input& in_;
    bool scramble_;
    Lines sections_;
    Lines keys_;
};

using Slot = std::pair<std::string, std::string>;

Slot SlotOf(const std::string& section, const std::string& key) { return {UpperAscii(section), UpperAscii(key)}; }

// Lines no write may lose: comments (no '=', so no key), blank lines and headers, some of
// them repeating a section name; headers carry blanks the store trims off.
Lines StartingFile(Input& in, Names& names, bool scramble, Lines& expected)
{
    Lines lines;
    const int count = in.Byte() % 8;
    for (int i = 0; i < count; ++i) {
        switch (in.Byte() % 3) {
        case 0:
            lines.push_back("#" + Clean(in.Text(8), scramble, '='));
            expected.push_back(lines.back());
            break;
        case 1:
            lines.push_back(std::string(in.Byte() % 3, ' '));
            expected.push_back(lines.back());
            break;
        default:
            expected.push_back("[" + names.Section() + "]");
            lines.push_back(" " + expected.back() + "\t");
            break;
        }
    }
    return lines;
}

bool IsSubsequence(const Lines& part, const Lines& whole)
{
    std::size_t next = 0;
    for (const std::string& line : whole) {
        if (next < part.size() && line == part[next])
            ++next;
    }
    return next == part.size();
}

class RoundTrip {
public:
    explicit RoundTrip(Input& in)
        : in_(in), scramble_((in.Byte() & 1) != 0), names_(in, scramble_), store_(kFile, FormOf(scramble_), files_)
    {
        starting_ = StartingFile(in, names_, scramble_, kept_);
        std::string content;
        for (const std::string& line : starting_)
            store::AppendLine(content, line, FormOf(scramble_));
        files_.Put(kFile, content);
    }

    void Run()
    {
        for (int step = 0; step < 48 && !in_.AtEnd(); ++step)
            Step();
        for (const auto& entry : singles_)
            CheckSingle(entry.first.first, entry.first.second);
        for (const auto& entry : lists_)
            CheckList(entry.first.first, entry.first.second);
        // Headers are trimmed by the first write, not before.
        const Lines& kept = wrote_ ? kept_ : starting_;
        FUZZ_CHECK(IsSubsequence(kept, store::DecodeLines(files_.Content(kFile), FormOf(scramble_))));
        FUZZ_CHECK(files_.Paths() == Lines{kFile});
    }

private:
    void Step()
    {
        const std::uint8_t op = in_.Byte() % 4;
        const std::string section = names_.Section();
        const std::string key = names_.Key();
        if (op == 0) {
            const std::string value = names_.Value();
            store_.WriteString(section, key, value);
            wrote_ = true;
            singles_[SlotOf(section, key)] = value;
        } else if (op == 1) {
            Lines items(in_.Byte() % 5);
            for (std::string& item : items)
                item = names_.Item();
            store_.WriteStrings(section, key, items);
            wrote_ = true;
            lists_[SlotOf(section, key)] = items;
        } else if (op == 2) {
            CheckSingle(section, key);
        } else {
            CheckList(section, key);
        }
    }

    void CheckSingle(const std::string& section, const std::string& key)
    {
        const auto it = singles_.find(SlotOf(section, key));
        std::string value = "?";
        const bool found = store_.ReadString(section, key, value);
        FUZZ_CHECK(found == (it != singles_.end()));
        FUZZ_CHECK(value == (found ? it->second : std::string()));
    }

    void CheckList(const std::string& section, const std::string& key)
    {
        const auto it = lists_.find(SlotOf(section, key));
        Lines items = {"?"};
        store_.ReadStrings(section, key, items);
        FUZZ_CHECK(items == (it != lists_.end() ? it->second : Lines()));
    }

    Input& in_;
    bool scramble_;
    Names names_;
    test_support::MemoryFiles files_;
    store::SettingsFile store_;
    Lines starting_;
    Lines kept_;
    bool wrote_ = false;
    std::map<Slot, std::string> singles_;
    std::map<Slot, Lines> lists_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckDecodeIsStable(bytes, false);
    CheckDecodeIsStable(bytes, true);

    Input args(data, size);
    RunOnAnyFile(bytes, args);

    Input script(data, size);
    RoundTrip(script).Run();
    return 0;
}
