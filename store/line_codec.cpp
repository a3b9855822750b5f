#include "store/line_codec.h"

#include <cstddef>

namespace store {

namespace {

constexpr char kLineEnd = '!';
constexpr int kShiftCycle = 15;  // largest cycle that keeps a shifted digit above '!'

// Position addend of the i-th character (i from 1): 1, 3, 5, ... wrapping at 256.
std::uint8_t Addend(std::size_t i) { return static_cast<std::uint8_t>(2 * i - 1); }

int Shift(std::size_t i) { return static_cast<int>((i - 1) % kShiftCycle); }

int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A damaged pair reads as 0 instead of stopping the scan.
std::uint8_t PairValue(unsigned char high, unsigned char low)
{
    const int h = HexValue(high);
    const int l = HexValue(low);
    if (h < 0 || l < 0)
        return 0;
    return static_cast<std::uint8_t>(h * 16 + l);
}

void AppendScrambled(std::string& out, const std::string& line)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 1; i <= line.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(line[i - 1]);
        const std::uint8_t mixed = ScrambleByte(static_cast<std::uint8_t>(c + Addend(i)));
        out += static_cast<char>(kDigits[mixed >> 4] - Shift(i));
        out += kDigits[mixed & 0x0F];
    }
    out += kLineEnd;
}

// Reads one scrambled line from pos; a line cut short by the end yields what was read.
std::string ReadScrambledLine(const std::string& bytes, std::size_t& pos)
{
    std::string line;
    for (std::size_t i = 1; pos < bytes.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[pos++]);
        if (first == kLineEnd)
            break;
        if (pos >= bytes.size())
            break;  // half a pair carries no character
        const auto second = static_cast<unsigned char>(bytes[pos++]);
        const auto high = static_cast<unsigned char>(first + Shift(i));
        const std::uint8_t mixed = ScrambleByte(PairValue(high, second));
        line += static_cast<char>(static_cast<std::uint8_t>(mixed - Addend(i)));
    }
    return line;
}

// Reads one plain line from pos: up to CR or the end, one LF after that CR skipped.
std::string ReadPlainLine(const std::string& bytes, std::size_t& pos)
{
    const std::size_t cr = bytes.find('\r', pos);
    if (cr == std::string::npos) {
        std::string line = bytes.substr(pos);
        pos = bytes.size();
        return line;
    }
    std::string line = bytes.substr(pos, cr - pos);
    pos = cr + 1;
    if (pos < bytes.size() && bytes[pos] == '\n')
        ++pos;
    return line;
}

}  // namespace

std::uint8_t ScrambleByte(std::uint8_t b) { return static_cast<std::uint8_t>(b ^ kScrambleKey); }

std::vector<std::string> DecodeLines(const std::string& bytes, Scrambling form)
{
    const std::string text = bytes.substr(0, bytes.find(kEndOfText));
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        lines.push_back(form == Scrambling::Scrambled ? ReadScrambledLine(text, pos) : ReadPlainLine(text, pos));
    }
    return lines;
}

void AppendLine(std::string& out, const std::string& line, Scrambling form)
{
    if (form == Scrambling::Scrambled) {
        AppendScrambled(out, line);
    } else {
        out += line;
        out += "\r\n";
    }
}

}  // namespace store
