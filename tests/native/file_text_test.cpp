/*
 * Checks how the lines of a settings file become UTF-8 text and how they are written back. Tables
 * of byte strings first fix which sequences count as UTF-8 and how a list of lines is decoded,
 * with a fallback to the ANSI code page for each line that is not well formed. The later tests
 * take the same words through a SettingsFile over files held in memory, in plain and scrambled
 * form. There the expected content is built with the line codec and compared byte for byte. The
 * ANSI expectations hold only where the code page is Windows-1252.
 */
#include "store/file_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/line_codec.h"
#include "store/settings_file.h"
#include "tests/support/memory_files.h"

namespace {

using Lines = std::vector<std::string>;

// Written out byte by byte, so that the test does not depend on the source file's encoding.
const std::string kGroesseUtf8 = "Gr\xC3\xB6\xC3\x9F"
                                 "e";
// The final "e" stands in a literal of its own because it is a hexadecimal digit: written directly
// after \xDF it would be read as part of the escape. The same holds for \x9F in the UTF-8
// spelling.
const std::string kGroesse1252 = "Gr\xF6\xDF"
                                 "e";
const std::string kDmitry = "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9";  // Дмитрий
const std::string kAlpha = "\xCE\xB1\xCE\xBB\xCF\x86\xCE\xB1";                           // άλφα without accent
const std::string kCjk = "\xE6\x97\xA5\xE6\x9C\xAC";                                     // 日本
const std::string kEmoji = "\xF0\x9F\x94\x92";                                           // U+1F512 padlock

// The refused rows mark the edges of the encoding. C0 AF would decode to 2F, which fits in one
// byte, and F0 8F BF BF to FFFF, which fits in three. ED A0 80 would be the surrogate D800, and F4
// 90 80 80 would be 110000, one past the highest code point.
struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

// clang-format off
const Utf8Case kUtf8Cases[] = {
    {"empty", "", true},
    {"ASCII with controls", "Key=\x03 a\tb", true},
    {"two-byte letters", kGroesseUtf8, true},
    {"Cyrillic, Greek, CJK and emoji", kDmitry + kAlpha + kCjk + kEmoji, true},
    {"highest code point U+10FFFF", "\xF4\x8F\xBF\xBF", true},
    {"the ANSI form of the same word", kGroesse1252, false},
    {"continuation byte first", "\x80" "abc", false},
    {"lead byte cut short at the end", "abc\xE6\x97", false},
    {"lead byte followed by ASCII", "\xC3" "A", false},
    {"overlong slash", "\xC0\xAF", false},
    {"overlong three-byte NUL", "\xE0\x80\x80", false},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", false},
    {"surrogate half", "\xED\xA0\x80", false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false},
    {"F5 lead byte", "\xF5\x80\x80\x80", false},
    {"byte FF", "\xFF", false},
};
// clang-format on

TEST(FileText, Utf8IsRecognisedByItsWellFormedSequencesAlone)
{
    for (const Utf8Case& c : kUtf8Cases)
        EXPECT_EQ(store::IsUtf8(c.bytes), c.valid) << c.name;
}

// In the stray byte row FF spoils the line, so C3, B6 and FF are each read as a 1252 letter and
// come out as C3 83, C2 B6 and C3 BF. A byte order mark before ANSI text must leave no trace: read
// in the code page it would put three extra letters before the word.
struct DecodeCase {
    const char* name;
    Lines file;
    Lines text;
};

// The host reads the ANSI code page as Windows-1252, the code page of the Wine prefix too.
// clang-format off
const DecodeCase kDecodeCases[] = {
    {"no lines", {}, {}},
    {"empty line", {""}, {""}},
    {"UTF-8 kept as it is", {kDmitry, kAlpha + " " + kCjk, kEmoji}, {kDmitry, kAlpha + " " + kCjk, kEmoji}},
    {"ANSI read in its code page", {kGroesse1252}, {kGroesseUtf8}},
    {"1252's own letters above 7F", {"\x80\x8A\x9F"}, {"\xE2\x82\xAC\xC5\xA0\xC5\xB8"}},
    {"each line decided alone", {kGroesse1252, kGroesseUtf8}, {kGroesseUtf8, kGroesseUtf8}},
    // One stray byte makes the whole line ANSI: its UTF-8 pairs become two letters each.
    {"UTF-8 with a stray byte read as ANSI", {"\xC3\xB6\xFF"}, {"\xC3\x83\xC2\xB6\xC3\xBF"}},
    {"byte order mark dropped", {"\xEF\xBB\xBF[S]", "Key=1"}, {"[S]", "Key=1"}},
    {"byte order mark alone", {"\xEF\xBB\xBF"}, {""}},
    {"byte order mark only at the start of the file", {"[S]", "\xEF\xBB\xBFKey"}, {"[S]", "\xEF\xBB\xBFKey"}},
    {"byte order mark before ANSI text", {"\xEF\xBB\xBF" + kGroesse1252}, {kGroesseUtf8}},
};
// clang-format on

TEST(FileText, LinesAreUtf8AsWrittenOrReadInTheAnsiCodePage)
{
    for (const DecodeCase& c : kDecodeCases)
        EXPECT_EQ(store::DecodeFileLines(c.file), c.text) << c.name;
}

const std::string kFile = "C:\\Data\\Vardex.dat";

// Goes through AppendLine, so the same lines can be given in either form and the tests need not
// spell out scrambled bytes.
std::string Encode(const Lines& lines, store::Scrambling form)
{
    std::string out;
    for (const std::string& line : lines)
        store::AppendLine(out, line, form);
    return out;
}

const store::Scrambling kForms[] = {store::Scrambling::Plain, store::Scrambling::Scrambled};

TEST(FileText, AnAnsiSettingsFileLoadsAsUtf8AndIsWrittenBackAsUtf8)
{
    // The result must not depend on the form: decoding to UTF-8 has to work on the line as it is
    // after unscrambling.
    for (const store::Scrambling form : kForms) {
        test_support::MemoryFiles files;
        files.Put(kFile, Encode({"[" + kGroesse1252 + "]", "Text=" + kGroesse1252}, form));
        store::SettingsFile settings(kFile, form, files);

        std::string value;
        // The section is asked for by its UTF-8 name although the file holds the ANSI bytes, so
        // headings must be decoded as well as values.
        ASSERT_TRUE(settings.ReadString(kGroesseUtf8, "Text", value));
        EXPECT_EQ(value, kGroesseUtf8);

        // Adding one key brings the whole file to UTF-8. The heading and the "Text" line, which
        // the call does not name, are expected in the new encoding too, with "Other" at the end of
        // the section.
        settings.WriteString(kGroesseUtf8, "Other", "1");
        EXPECT_EQ(files.Content(kFile), Encode({"[" + kGroesseUtf8 + "]", "Text=" + kGroesseUtf8, "Other=1"}, form));
    }
}

TEST(FileText, AUtf8SettingsFileLoadsAndIsWrittenBackByteIdentical)
{
    const Lines text = {kDmitry, kAlpha, kCjk, kEmoji};
    for (const store::Scrambling form : kForms) {
        test_support::MemoryFiles files;
        // A list of strings is stored as a line "Text=" with byte 03, then one line for each
        // string, then a line with byte 04. The section after it shows that the end mark is found
        // and that what follows survives the writes.
        const std::string bytes = Encode({"[" + kDmitry + "]", "ProfileName=" + kDmitry, "Text=\x03", kDmitry, kAlpha,
                                          kCjk, kEmoji, "\x04", "[" + kCjk + "]", "Admin=" + kEmoji},
                                         form);
        files.Put(kFile, bytes);
        store::SettingsFile settings(kFile, form, files);

        std::string name;
        ASSERT_TRUE(settings.ReadString(kDmitry, "ProfileName", name));
        EXPECT_EQ(name, kDmitry);
        Lines scroll;
        // Only the lines between the two marks come back, without the marks themselves.
        settings.ReadStrings(kDmitry, "Text", scroll);
        EXPECT_EQ(scroll, text);

        // Writing back exactly what was read must give the same bytes, list marks and the
        // following section included.
        settings.WriteStrings(kDmitry, "Text", scroll);
        settings.WriteString(kDmitry, "ProfileName", name);
        EXPECT_EQ(files.Content(kFile), bytes);
    }
}

}  // namespace
