#include "store/line_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string Scrambled(const std::string& line)
{
    std::string out;
    store::AppendLine(out, line, store::Scrambling::Scrambled);
    return out;
}

// The line "abc" with our key A7:
//   'a' 61 + 1 = 62, XOR A7 = C5, shift 0 -> "C5"
//   'b' 62 + 3 = 65, XOR A7 = C2, shift 1 -> 'C' - 1 = 'B', "B2"
//   'c' 63 + 5 = 68, XOR A7 = CF, shift 2 -> 'C' - 2 = 'A', "AF"
// then the line end "!".
TEST(ScrambledLine, WorkedExampleAbc)
{
    EXPECT_EQ(Scrambled("abc"), "C5B2AF!");
    EXPECT_EQ(store::DecodeLines("C5B2AF!", store::Scrambling::Scrambled), Lines{"abc"});
}

TEST(ScrambledLine, EmptyLineIsTheEndMarkAlone)
{
    EXPECT_EQ(Scrambled(""), "!");
    EXPECT_EQ(store::DecodeLines("!", store::Scrambling::Scrambled), Lines{""});
    EXPECT_EQ(store::DecodeLines("!!", store::Scrambling::Scrambled), (Lines{"", ""}));
}

struct ShiftCase {
    std::size_t position;
    unsigned char byte;  // chosen so that byte + addend, XOR A7, gives the pair's digits
    const char* pair;
};

// (byte + 2i - 1) XOR A7 is F7 or 07 in every row; only the shift differs.
const ShiftCase kShiftCases[] = {
    {1, 0x4F, "F7"},    // 4F + 1 = 50, shift 0
    {2, 0x4D, "E7"},    // 4D + 3 = 50, shift 1
    {3, 0x4B, "D7"},    // 4B + 5 = 50, shift 2
    {15, 0x83, "\"7"},  // 83 + 29 = A0 -> 07, shift 14: '0' - 14 is the double quote
    {16, 0x31, "F7"},   // 31 + 31 = 50, shift back to 0
};

TEST(ScrambledLine, FirstDigitIsLoweredByThePositionShift)
{
    for (const ShiftCase& c : kShiftCases) {
        const std::string line = std::string(c.position - 1, 'x') + static_cast<char>(c.byte);
        const std::string out = Scrambled(line);
        EXPECT_EQ(out.substr(2 * (c.position - 1), 2), c.pair) << "position " << c.position;
        EXPECT_EQ(store::DecodeLines(out, store::Scrambling::Scrambled), Lines{line}) << "position " << c.position;
    }
}

// 15 and 256 are coprime, so 15 * 256 positions put every byte under every shift.
TEST(ScrambledLine, EveryByteUnderEveryShiftRoundTrips)
{
    std::string line;
    for (int i = 0; i < 15 * 256; ++i)
        line += static_cast<char>(i % 256);
    const std::string out = Scrambled(line);
    ASSERT_EQ(out.size(), 2 * line.size() + 1);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        ASSERT_GE(out[i], 34) << "at " << i;
        ASSERT_LE(out[i], 70) << "at " << i;
    }
    EXPECT_EQ(out.back(), '!');
    EXPECT_EQ(store::DecodeLines(out, store::Scrambling::Scrambled), Lines{line});
}

TEST(ScrambledLine, LinesOfAnyBytesRoundTripTogether)
{
    const Lines lines = {"\r\n", "", std::string("\0\x1A\x03!", 4), "[S]", "Key=\xFF\xA7"};
    std::string out;
    for (const std::string& l : lines)
        store::AppendLine(out, l, store::Scrambling::Scrambled);
    EXPECT_EQ(out.find('\x1A'), std::string::npos);
    EXPECT_EQ(store::DecodeLines(out, store::Scrambling::Scrambled), lines);
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

// An invalid pair reads as 0: at position 1 that is A7 XOR 0 minus addend 1 = A6.
// clang-format off
const DecodeCase kScrambledCases[] = {
    {"empty file", "", {}},
    {"lower-case digits", "c5b2af!", {"abc"}},
    {"invalid pair reads as zero", "zz!", {"\xA6"}},
    {"invalid pair in the middle", "C5zzAF!", {std::string("a") + static_cast<char>(0xA7 - 3) + "c"}},
    {"truncated line keeps what was read", "C5B2", {"ab"}},
    {"dangling half pair is dropped", "C5B2A", {"ab"}},
    {"counters restart on every line", "C5B2AF!C5B2AF!", {"abc", "abc"}},
    {"byte 26 ends the text", "C5!\x1A" "C5!", {"a"}},
    {"byte 26 inside a pair", "C5B\x1A" "2!", {"a"}},
    {"line breaks are ordinary bytes", "C5\r\n", {std::string("a") + static_cast<char>(0xA7 - 3)}},
};
// clang-format on

TEST(ScrambledLine, DecodesDamagedAndOddInput)
{
    for (const DecodeCase& c : kScrambledCases) {
        EXPECT_EQ(store::DecodeLines(c.bytes, store::Scrambling::Scrambled), c.lines) << c.name;
    }
}

// clang-format off
const DecodeCase kPlainCases[] = {
    {"empty file", "", {}},
    {"CR LF lines", "a\r\nb\r\n", {"a", "b"}},
    {"last line without CR LF", "a\r\nb", {"a", "b"}},
    {"lone CR ends a line", "a\rb", {"a", "b"}},
    {"lone LF is part of the line", "a\nb\r\n", {"a\nb"}},
    {"only one LF after CR is skipped", "a\r\n\nb", {"a", "\nb"}},
    {"empty line", "\r\n", {""}},
    {"empty last line", "a\r\n\r\n", {"a", ""}},
    {"CR CR LF", "a\r\r\n", {"a", ""}},
    {"byte 26 ends the text", "a\r\nb\x1A" "c\r\nd\r\n", {"a", "b"}},
    {"byte 26 first", "\x1A" "a\r\n", {}},
    {"blanks kept", "  [S]  \r\n", {"  [S]  "}},
};
// clang-format on

TEST(PlainLine, DecodesLinesUpToCrAndByte26)
{
    for (const DecodeCase& c : kPlainCases) {
        EXPECT_EQ(store::DecodeLines(c.bytes, store::Scrambling::Plain), c.lines) << c.name;
    }
}

TEST(PlainLine, WritesTextThenCrLf)
{
    std::string out;
    store::AppendLine(out, "Key=x", store::Scrambling::Plain);
    store::AppendLine(out, "", store::Scrambling::Plain);
    store::AppendLine(out, "\n", store::Scrambling::Plain);
    EXPECT_EQ(out, "Key=x\r\n\r\n\n\r\n");
    EXPECT_EQ(store::DecodeLines(out, store::Scrambling::Plain), (Lines{"Key=x", "", "\n"}));
}

}  // namespace
