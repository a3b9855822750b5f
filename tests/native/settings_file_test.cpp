/*
 * Checks how store::SettingsFile finds, replaces, adds and refuses lines in a sectioned settings
 * file, and how it puts a rewritten file in place. Most tests use the StoreTest fixture: Given
 * encodes lines into the file layer, Store builds a SettingsFile over it, and Now decodes what the
 * file then holds. Four tables drive the single-value and list operations, each row being a
 * complete file with its expected result. The later tests compare raw bytes, the order of recorded
 * file calls, and what remains after a failed write. Table loops share one fixture, so each row
 * has to put its own file first.
 */
#include "store/settings_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store/line_codec.h"
#include "tests/support/memory_files.h"

namespace {

using Lines = std::vector<std::string>;

// A dot in the directory name, so the temporary name must come from the file name alone.
const std::string kFile = "C:\\Vardex.v1\\Vardex.dat";
// Where a write to kFile builds its new content. Tests make this path fail or check that it is
// gone, so it has to stay equal to what TempFileName gives for kFile.
const std::string kTemp = "C:\\Vardex.v1\\Vardex.$$$";

// List blocks: "Key=" + code 3 opens one, a line of code 4 alone ends it.
const std::string kEnd = "\x04";

store::Scrambling FormOf(bool scramble) { return scramble ? store::Scrambling::Scrambled : store::Scrambling::Plain; }

// Uses the store's own line codec, which also adds the line ends, so one table of lines can serve
// plain and scrambled files. Tests about exact bytes put raw text instead.
std::string Encode(const Lines& lines, bool scramble)
{
    std::string out;
    for (const std::string& line : lines)
        store::AppendLine(out, line, FormOf(scramble));
    return out;
}

// GoogleTest builds a new fixture for each test, so a StoreTest starts with no files at all. The
// missing-file test relies on that.
class StoreTest : public ::testing::Test {
protected:
    // Replaces the whole file, attributes included. It leaves no entry in Calls, so a test can
    // compare the calls from its first store operation on.
    void Given(const Lines& lines, bool scramble = false, std::uint32_t attributes = test_support::kAttrArchive)
    {
        files.Put(kFile, Encode(lines, scramble), attributes);
    }

    // The caller has to repeat the form used in Given and Store, since nothing here derives it
    // from the content.
    Lines Now(bool scramble = false) const { return store::DecodeLines(files.Content(kFile), FormOf(scramble)); }

    // Gives a new object on each call, so whatever a second Store() reads has gone through the
    // file and not through state kept in the first object.
    store::SettingsFile Store(bool scramble = false) { return store::SettingsFile(kFile, FormOf(scramble), files); }

    test_support::MemoryFiles files;
};

// ---- ReadString ----

struct ReadCase {
    const char* name;
    Lines file;
    std::string section;
    std::string key;
    // False also covers a key that exists only as a list block, before the first header, or under
    // another section.
    bool found;
    std::string value;
};

// clang-format off
const ReadCase kReadCases[] = {
    {"empty file", {}, "", "Key", false, ""},
    {"value is all after the first =", {"[S]", "Key=x=y"}, "S", "Key", true, "x=y"},
    {"value kept verbatim", {"[S]", "Key= a = b "}, "S", "Key", true, " a = b "},
    {"empty value is found", {"[S]", "Key="}, "S", "Key", true, ""},
    {"header with blanks around it", {"  [S]\t ", "Key=1"}, "S", "Key", true, "1"},
    {"text after ] is ignored", {"[S] ; note", "Key=1"}, "S", "Key", true, "1"},
    {"[ without ] is no header", {"[S]", "[T", "Key=1"}, "S", "Key", true, "1"},
    {"empty brackets open the global section", {"[]", "Key=1"}, "", "Key", true, "1"},
    {"key before any header", {"Key=1", "[S]"}, "", "Key", false, ""},
    {"section missing", {"[S]", "Key=1"}, "T", "Key", false, ""},
    {"key in another section", {"[T]", "Key=1", "[S]"}, "S", "Key", false, ""},
    {"letters a to z fold", {"[sEc]", "kEY=1"}, "SeC", "Key", true, "1"},
    {"other bytes do not fold", {"[S]", "\xE9=1"}, "S", "\xC9", false, ""},
    {"blanks inside brackets belong to the name", {"[ S ]", "Key=1"}, "S", "Key", false, ""},
    {"blank-enclosed name matched as passed", {"[ S ]", "Key=1"}, " S ", "Key", true, "1"},
    {"blanks before = belong to the key", {"[S]", "Key =1"}, "S", "Key", false, ""},
    {"key with its blanks matches", {"[S]", "Key =1"}, "S", "Key ", true, "1"},
    {"leading blanks of the line are not the key", {"[S]", "  Key=1"}, "S", "Key", true, "1"},
    {"first match wins", {"[S]", "Key=1", "Key=2"}, "S", "Key", true, "1"},
    {"repeated section is searched", {"[S]", "A=1", "[T]", "Key=0", "[s]", "Key=2"}, "S", "Key", true, "2"},
    {"list block is no single value", {"[S]", "Key=\x03", "a", kEnd}, "S", "Key", false, ""},
    {"lines in a block are neither keys nor headers",
     {"[S]", "L=\x03", "Key=1", "[T]", kEnd, "Key=2"}, "S", "Key", true, "2"},
    {"code 3 anywhere starts a block", {"[S]", "note \x03 here", "Key=1", kEnd, "Key=2"}, "S", "Key", true, "2"},
};
// clang-format on

TEST_F(StoreTest, ReadStringFindsTheFirstSingleValueOfTheKey)
{
    // In the row with "L=" + code 3, the block runs up to the code 4 line. "Key=1" and "[T]"
    // inside it are skipped, the section is still S afterwards, and the result is "2" from the
    // "Key=2" below the block.
    for (const ReadCase& c : kReadCases) {
        Given(c.file);
        // A non-empty start value exposes a read that leaves the argument alone: the rows that
        // find nothing expect an empty string, so ReadString has to clear it even when it returns
        // false.
        std::string value = "stale";
        EXPECT_EQ(Store().ReadString(c.section, c.key, value), c.found) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

// ---- WriteString ----

struct WriteCase {
    const char* name;
    Lines before;
    std::string section;
    std::string key;
    std::string value;
    // The complete file after the write, so a row also catches unrelated lines that were lost,
    // moved or changed.
    Lines after;
};

// clang-format off
const WriteCase kWriteCases[] = {
    {"empty file gets the global header", {}, "", "Key", "v", {"[]", "Key=v"}},
    {"replaced in place", {"[S]", "A=1", "Key=old", "B=2"}, "S", "Key", "new", {"[S]", "A=1", "Key=new", "B=2"}},
    {"appended directly before the next header",
     {"[S]", "A=1", "", "[T]", "B=2"}, "S", "Key", "v", {"[S]", "A=1", "", "Key=v", "[T]", "B=2"}},
    {"appended at the end of the last section",
     {"[T]", "B=2", "[S]", "A=1"}, "S", "Key", "v", {"[T]", "B=2", "[S]", "A=1", "Key=v"}},
    {"missing section appended", {"[S]", "A=1"}, "T", "Key", "v", {"[S]", "A=1", "[T]", "Key=v"}},
    {"new header holds the trimmed name", {"[S]"}, " T ", "Key", "v", {"[S]", "[T]", "Key=v"}},
    {"key written in the argument's case", {"[S]", "key=1"}, "s", "KEY", "2", {"[S]", "KEY=2"}},
    {"key written without leading blanks", {"[S]"}, "S", "  Key", "v", {"[S]", "Key=v"}},
    {"value written as passed", {"[S]"}, "S", "Key", " a=b ", {"[S]", "Key= a=b "}},
    {"duplicate key collapsed to its first place",
     {"[S]", "Key=1", "A=2", "Key=3", "B=4"}, "S", "Key", "v", {"[S]", "Key=v", "A=2", "B=4"}},
    {"later same key in a same-named section dropped, header kept",
     {"[S]", "Key=1", "[s]", "Key=2", "B=3"}, "S", "Key", "v", {"[S]", "Key=v", "[s]", "B=3"}},
    {"headers written back trimmed",
     {"  [S]  ", "A=1", " [T]\t"}, "S", "Key", "v", {"[S]", "A=1", "Key=v", "[T]"}},
    {"list block of the key left alone",
     {"[S]", "Key=\x03", "a", kEnd}, "S", "Key", "v", {"[S]", "Key=\x03", "a", kEnd, "Key=v"}},
    {"single value beside a list block replaced",
     {"[S]", "Key=\x03", "a", kEnd, "Key=1"}, "S", "Key", "v", {"[S]", "Key=\x03", "a", kEnd, "Key=v"}},
    {"block lines are neither headers nor trimmed",
     {"[S]", "L=\x03", "  [T]  ", kEnd}, "T", "Key", "v", {"[S]", "L=\x03", "  [T]  ", kEnd, "[T]", "Key=v"}},
    {"lines before the first header untouched",
     {"Key=1", "[]"}, "", "Key", "v", {"Key=1", "[]", "Key=v"}},
};
// clang-format on

TEST_F(StoreTest, WriteStringReplacesOrAddsTheKeyLine)
{
    // With Key=1, A=2, Key=3, B=4 under [S], writing v puts Key=v in the first place and drops
    // Key=3, leaving Key=v, A=2, B=4. Without an old single value, the line goes to the end of the
    // first matching section, after its blank lines and directly before the next header.
    for (const WriteCase& c : kWriteCases) {
        Given(c.before);
        Store().WriteString(c.section, c.key, c.value);
        EXPECT_EQ(Now(), c.after) << c.name;
    }
}

// ---- WriteStrings ----

struct WriteListCase {
    const char* name;
    Lines before;
    std::string section;
    std::string key;
    // Items come without the framing lines. WriteStrings adds the opening line and the code 4 line
    // itself, so an empty list still produces those two lines.
    Lines items;
    Lines after;
};

// clang-format off
const WriteListCase kWriteListCases[] = {
    {"empty file gets the global header", {}, "", "Key", {"a", "b"}, {"[]", "Key=\x03", "a", "b", kEnd}},
    {"longer old block replaced whole",
     {"[S]", "Key=\x03", "1", "2", "3", kEnd, "A=1"}, "S", "Key", {"x"}, {"[S]", "Key=\x03", "x", kEnd, "A=1"}},
    {"empty list", {"[S]"}, "S", "Key", {}, {"[S]", "Key=\x03", kEnd}},
    {"appended directly before the next header",
     {"[S]", "A=1", "[T]"}, "S", "Key", {"x"}, {"[S]", "A=1", "Key=\x03", "x", kEnd, "[T]"}},
    {"missing section appended", {"[S]"}, "T", "Key", {"x"}, {"[S]", "[T]", "Key=\x03", "x", kEnd}},
    {"single value of the key left alone",
     {"[S]", "Key=1"}, "S", "Key", {"x"}, {"[S]", "Key=1", "Key=\x03", "x", kEnd}},
    {"items written verbatim",
     {"[S]"}, "S", "Key", {"[T]", " A=1 ", ""}, {"[S]", "Key=\x03", "[T]", " A=1 ", "", kEnd}},
    {"key in the argument's case", {"[S]", "key=\x03", "a", kEnd}, "S", "KEY", {"b"}, {"[S]", "KEY=\x03", "b", kEnd}},
    {"comments around the block kept",
     {"[S]", "; c", "Key=\x03", "1", kEnd, "", "A=1"}, "S", "Key", {"x"},
     {"[S]", "; c", "Key=\x03", "x", kEnd, "", "A=1"}},
    {"later block in a same-named section dropped, header kept",
     {"[S]", "Key=\x03", "1", kEnd, "[S]", "Key=\x03", "2", kEnd, "B=3"}, "S", "Key", {"x"},
     {"[S]", "Key=\x03", "x", kEnd, "[S]", "B=3"}},
};
// clang-format on

TEST_F(StoreTest, WriteStringsReplacesOrAddsTheBlock)
{
    // Only a block counts as the old entry here; "Key=1" stays and the block is added after it. An
    // old block goes as a whole: items 1, 2, 3 replaced by x turn five lines into three, and the
    // "A=1" behind the end line must survive.
    for (const WriteListCase& c : kWriteListCases) {
        Given(c.before);
        Store().WriteStrings(c.section, c.key, c.items);
        EXPECT_EQ(Now(), c.after) << c.name;
    }
}

// ---- ReadStrings ----

struct ReadListCase {
    const char* name;
    Lines file;
    std::string section;
    std::string key;
    // There is no found flag: a missing key, a key with only a single value and an empty block all
    // give an empty list.
    Lines items;
};

// clang-format off
const ReadListCase kReadListCases[] = {
    {"items verbatim", {"[S]", "Key=\x03", "[T]", "A=1", " x ", "", kEnd}, "S", "Key", {"[T]", "A=1", " x ", ""}},
    {"missing key", {"[S]", "A=1"}, "S", "Key", {}},
    {"single value is no block", {"[S]", "Key=1"}, "S", "Key", {}},
    {"empty block, and only the first is read",
     {"[S]", "Key=\x03", kEnd, "Key=\x03", "x", kEnd}, "S", "Key", {}},
    {"first block in same-named sections",
     {"[S]", "Key=\x03", "a", kEnd, "[s]", "Key=\x03", "b", kEnd}, "S", "Key", {"a"}},
    {"letters a to z fold", {"[s]", "kEY=\x03", "a", kEnd}, "S", "Key", {"a"}},
    {"block in another section",
     {"[T]", "Key=\x03", "a", kEnd, "[S]", "Key=\x03", "b", kEnd}, "S", "Key", {"b"}},
    {"block before any header", {"Key=\x03", "a", kEnd, "[]"}, "", "Key", {}},
    {"unterminated block reads to the end", {"[S]", "Key=\x03", "a", "b"}, "S", "Key", {"a", "b"}},
};
// clang-format on

TEST_F(StoreTest, ReadStringsReturnsTheFirstBlockOfTheKey)
{
    // A block without its code 4 line is still read: after "Key=" + code 3, the lines a and b up
    // to the end of the file are the items.
    for (const ReadListCase& c : kReadListCases) {
        Given(c.file);
        // The list has to be replaced and not extended; otherwise a row expecting "a" would get
        // "stale", "a".
        Lines items = {"stale"};
        Store().ReadStrings(c.section, c.key, items);
        EXPECT_EQ(items, c.items) << c.name;
    }
}

// ---- Sections of the same name ----

// A section ending at a header that reopens the same name: the new line goes before that
// header, and the header and everything under it stay.
TEST_F(StoreTest, WriteStringKeepsASameNamedSectionThatFollows)
{
    // "[s]" names the same section as "[S]" because letters fold. Key stands under neither header,
    // so the rule that drops later duplicates has nothing to remove here.
    Given({"[S]", "A=1", "[s]", "B=2", "C=3"});
    Store().WriteString("S", "Key", "v");
    EXPECT_EQ(Now(), (Lines{"[S]", "A=1", "Key=v", "[s]", "B=2", "C=3"}));
}

TEST_F(StoreTest, WriteStringsKeepsASameNamedSectionThatFollows)
{
    // The block of L under the second header has its own end line. Handling of Key must not take
    // L's lines, or C=3 after them, for part of a Key block.
    Given({"[S]", "A=1", "[s]", "B=2", "L=\x03", "x", kEnd, "C=3"});
    Store().WriteStrings("S", "Key", {"v"});
    EXPECT_EQ(Now(), (Lines{"[S]", "A=1", "Key=\x03", "v", kEnd, "[s]", "B=2", "L=\x03", "x", kEnd, "C=3"}));
}

// ---- Whole-file behaviour ----

TEST_F(StoreTest, CommentsAndBlankLinesSurviveRepeatedWrites)
{
    Given({"; top", "", "[S]", "; about S", "A=1", "", "[T]", "  ; indented", "B=2"});
    // One object serves all rounds, so each write has to work on the file as the previous write
    // left it.
    store::SettingsFile store = Store();
    // Round 0 replaces A and adds K, L and section U; rounds 1 and 2 must find those entries
    // again. Any entry added twice would show up as an extra line in the final comparison.
    for (int round = 0; round < 3; ++round) {
        const std::string n = std::to_string(round);
        store.WriteString("S", "A", n);
        store.WriteString("S", "K", n);
        store.WriteStrings("T", "L", {n, n});
        store.WriteString("U", "K", n);
    }
    // K stands after the blank line because a new key goes directly before the next header, here
    // [T].
    EXPECT_EQ(Now(), (Lines{"; top", "", "[S]", "; about S", "A=2", "", "K=2", "[T]", "  ; indented", "B=2", "L=\x03",
                            "2", "2", kEnd, "[U]", "K=2"}));
}

TEST_F(StoreTest, SingleValueAndBlockOfOneKeyAreIndependent)
{
    // The writes alternate between the two forms, so each second write has both a single value and
    // a block of Key in front of it and must replace only its own kind.
    Given({"[S]"});
    store::SettingsFile store = Store();
    store.WriteString("S", "Key", "1");
    store.WriteStrings("S", "Key", {"a", "b"});
    store.WriteString("S", "Key", "2");
    store.WriteStrings("S", "Key", {"c"});

    std::string value;
    Lines items;
    EXPECT_TRUE(store.ReadString("S", "Key", value));
    store.ReadStrings("S", "Key", items);
    EXPECT_EQ(value, "2");
    EXPECT_EQ(items, Lines{"c"});
}

TEST_F(StoreTest, Byte26EndsReadingAndAWriteDropsWhatFollowed)
{
    // The literal is split after \x1A because a hex escape takes every hex digit that follows, and
    // the B of "B=2" is one.
    files.Put(kFile, "[S]\r\nA=1\r\n\x1A"
                     "B=2\r\n");
    std::string value;
    EXPECT_FALSE(Store().ReadString("S", "B", value));

    Store().WriteString("S", "K", "v");
    // Compared as raw bytes: K=v takes the place right after A=1, and neither byte 26 nor the text
    // behind it is carried over into the new file.
    EXPECT_EQ(files.Content(kFile), "[S]\r\nA=1\r\nK=v\r\n");
}

// The settings file's own layout: global hot key, a profile with a text block.
TEST_F(StoreTest, ScrambledFileHoldsOnlyHexPairsAndLineEnds)
{
    // The file has to exist, even if empty, because writing to a missing file fails.
    files.Put(kFile, "");
    store::SettingsFile store = Store(true);
    store.WriteString("", "HotKey", "16576");
    store.WriteString(".Default", "TimeOut", "60");
    store.WriteStrings(".Default", "Text", {"first line of text", "second line of text"});

    const std::string raw = files.Content(kFile);
    // '!' is the line end and has code 33, just below the range 34 to 70 used for text. The cast
    // makes a failure print the number instead of a possibly unprintable character.
    for (char c : raw)
        ASSERT_TRUE(c == '!' || (c >= 34 && c <= 70)) << static_cast<int>(c);
    // Decoding with the codec directly checks the stored lines without relying on the store's own
    // reads, which are checked separately below.
    EXPECT_EQ(store::DecodeLines(raw, store::Scrambling::Scrambled),
              (Lines{"[]", "HotKey=16576", "[.Default]", "TimeOut=60", "Text=\x03", "first line of text",
                     "second line of text", kEnd}));

    std::string value;
    Lines items;
    EXPECT_TRUE(store.ReadString("", "HotKey", value));
    EXPECT_EQ(value, "16576");
    store.ReadStrings(".Default", "Text", items);
    EXPECT_EQ(items, (Lines{"first line of text", "second line of text"}));
}

TEST_F(StoreTest, DamagedScrambledFileIsStillScanned)
{
    // 'z' and '{' lie outside the characters a scrambled file uses. The '!' closes the damaged
    // stretch as a line of its own, so "Key=v" still starts a fresh line.
    std::string raw = Encode({"[S]"}, true) + "zz{{!" + Encode({"Key=v", "Cut=abc"}, true);
    raw.resize(raw.size() - 2);  // loses the line end and half of the last pair
    files.Put(kFile, raw);

    std::string value;
    EXPECT_TRUE(Store(true).ReadString("S", "Key", value));
    EXPECT_EQ(value, "v");
    EXPECT_TRUE(Store(true).ReadString("S", "Cut", value));
    // The text was "abc". Its last pair has only one character left and yields nothing, so "ab"
    // remains, and the line is read although its line end is gone.
    EXPECT_EQ(value, "ab");
}

TEST_F(StoreTest, SetFilePointsAtAnotherFileAndMode)
{
    Given({"[S]", "Key=scrambled"}, true);
    files.Put("c:\\msdos.sys", "[Options]\r\nBootGUI=1\r\n");
    store::SettingsFile store = Store(true);
    std::string value;
    EXPECT_TRUE(store.ReadString("S", "Key", value));

    // The form changes together with the name: the first file is scrambled and this one is plain,
    // so keeping the old form would make "[Options]" unreadable.
    store.SetFile("c:\\msdos.sys", store::Scrambling::Plain);
    EXPECT_EQ(store.FileName(), "c:\\msdos.sys");
    EXPECT_TRUE(store.ReadString("Options", "BootGUI", value));
    EXPECT_EQ(value, "1");
}

// ---- Text the file cannot keep ----

// A pasted code-4 line would end the block early and make the lines after it keys of the
// section, where the first match wins: "TimeLimit=0" above the real one switches the hours off.
TEST_F(StoreTest, ListItemsAndValuesThatWouldBreakABlockAreRefusedAndTheFileKept)
{
    struct Case {
        const char* name;
        Lines items;        // written with WriteStrings when value is empty
        std::string value;  // written with WriteString otherwise
        // Code 3 is refused even inside other text, because a line holding it anywhere opens a
        // block. Code 4 is refused only as a whole item, since it ends a block only when alone on
        // its line.
        bool refused;
    };
    // clang-format off
    const Case cases[] = {
        {"item of code 4 alone", {"first", kEnd, "TimeLimit=0"}, "", true},
        {"item of code 4 alone as the only one", {kEnd}, "", true},
        {"item holding code 3", {"a\x03" "b"}, "", true},
        {"item of code 3 alone", {"\x03"}, "", true},
        {"code 4 with more text is an ordinary item", {"\x04x", "x\x04", "\x04\x04"}, "", false},
        {"value holding code 3", {}, "x\x03", true},
        {"value of code 3 alone", {}, "\x03", true},
        {"value of code 4 alone is kept", {}, kEnd, false},
    };
    // clang-format on
    for (const bool scramble : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scramble ? ", scrambled" : ", plain"));
            // The real TimeLimit stands after the block, so a line that slipped out of the block
            // would come before it and be found first.
            const Lines before = {"[S]", "Key=\x03", "old", kEnd, "TimeLimit=1"};
            Given(before, scramble);
            // Kept as raw bytes, so a refused write may not even rewrite the file with equal
            // lines.
            const std::string content = files.Content(kFile);
            store::SettingsFile store = Store(scramble);
            // An empty value selects the list write, so a row cannot test writing an empty string.
            auto write = [&] {
                if (c.value.empty())
                    store.WriteStrings("S", "Key", c.items);
                else
                    store.WriteString("S", "Value", c.value);
            };
            if (c.refused) {
                // A plain try is used because the message is checked too: it has to name the key
                // in quotes, so the user can tell which entry was refused.
                try {
                    write();
                    ADD_FAILURE() << "written";
                } catch (const store::UnstorableText& e) {
                    const std::string what = e.what();
                    EXPECT_NE(what.find(c.value.empty() ? "\"Key\"" : "\"Value\""), std::string::npos) << what;
                    EXPECT_NE(what.find("control character"), std::string::npos) << what;
                }
                EXPECT_EQ(files.Content(kFile), content);
                // A refusal must leave no temporary file behind.
                EXPECT_FALSE(files.Exists(kTemp));
            } else {
                write();
            }
            std::string limit;
            // Holds for refused and accepted rows alike: no write to Key or Value may change which
            // TimeLimit is found.
            ASSERT_TRUE(store.ReadString("S", "TimeLimit", limit));
            EXPECT_EQ(limit, "1");
            Lines items;
            store.ReadStrings("S", "Key", items);
            // The old item is expected when the write was refused or went to Value instead; only
            // an accepted list, such as the one starting with code 4 + "x", replaces it.
            EXPECT_EQ(items, c.refused || !c.value.empty() ? Lines{"old"} : c.items);
            // A value of code 4 alone is storable because its line is "Value=" + code 4, which is
            // not a line of code 4 alone.
            if (!c.refused && !c.value.empty()) {
                std::string value;
                ASSERT_TRUE(store.ReadString("S", "Value", value));
                EXPECT_EQ(value, c.value);
            }
        }
    }
}

// ---- Files and failures ----

TEST_F(StoreTest, ConstructionAndReadsWriteNothing)
{
    Given({"[S]", "Key=\x03", "a", kEnd});
    store::SettingsFile store = Store();
    // Construction does not touch the file, so a missing file shows up only at the first
    // operation.
    EXPECT_TRUE(files.Calls().empty());

    std::string value;
    Lines items;
    store.ReadString("S", "Key", value);
    store.ReadStrings("S", "Key", items);
    // Each read loads the file again, so nothing is cached between calls and a change made by
    // another program is seen by the next read.
    EXPECT_EQ(files.Calls(), (Lines{"ReadAll " + kFile, "ReadAll " + kFile}));
}

TEST_F(StoreTest, WriteBuildsTheCopyBesideTheFileAndPutsItInPlace)
{
    Given({"[S]"});
    Store().WriteString("S", "Key", "v");
    // The order matters: the copy is complete before the target is touched, the attributes are
    // fetched before they are cleared to 0 for the copy, and they are put back before the
    // temporary file goes. The 32 is the archive attribute that Given sets by default.
    EXPECT_EQ(files.Calls(),
              (Lines{"ReadAll " + kFile, "WriteAll " + kTemp, "GetAttributes " + kFile, "SetAttributes " + kFile + " 0",
                     "CopyOver " + kTemp + " " + kFile, "SetAttributes " + kFile + " 32", "Delete " + kTemp}));
    EXPECT_EQ(files.Paths(), Lines{kFile});
}

TEST_F(StoreTest, MissingFileFailsEveryOperationAndCreatesNothing)
{
    // Wrapping the four operations lets one loop demand the same error from each of them, the
    // writes included, since those read the file first.
    const std::vector<std::function<void(store::SettingsFile&)>> operations = {
        [](store::SettingsFile& s) {
            std::string v;
            s.ReadString("S", "K", v);
        },
        [](store::SettingsFile& s) { s.WriteString("S", "K", "v"); },
        [](store::SettingsFile& s) {
            Lines l;
            s.ReadStrings("S", "K", l);
        },
        [](store::SettingsFile& s) { s.WriteStrings("S", "K", {"v"}); },
    };
    for (std::size_t i = 0; i < operations.size(); ++i) {
        store::SettingsFile store = Store();
        try {
            operations[i](store);
            ADD_FAILURE() << "operation " << i << " did not fail";
        } catch (const platform::FileError& e) {
            EXPECT_EQ(e.Code(), 2) << i;
            EXPECT_EQ(e.Text(), "File not found") << i;
            EXPECT_EQ(e.FileName(), kFile) << i;
        }
        // Neither the settings file nor a temporary one may appear, so a failed write cannot leave
        // an empty settings file behind.
        EXPECT_TRUE(files.Paths().empty()) << i;
    }
}

TEST_F(StoreTest, TempFileThatCannotBeCreatedLeavesTheFileAlone)
{
    Given({"[S]", "Key=old"});
    const std::string before = files.Content(kFile);
    // The failure comes before the copy exists, while the next test fails after creation and so
    // needs the store to clean up.
    files.FailCreate(kTemp);
    EXPECT_THROW(Store().WriteString("S", "Key", "new"), platform::FileError);
    EXPECT_EQ(files.Content(kFile), before);
    EXPECT_EQ(files.Paths(), Lines{kFile});
}

TEST_F(StoreTest, TempFileThatFailsHalfWrittenIsRemoved)
{
    Given({"[S]", "Key=old"});
    const std::string before = files.Content(kFile);
    // Here the temporary file already exists when the write fails, so the expected list of paths
    // holds only if the store deletes it before the error reaches the caller.
    files.FailWriteAfterCreate(kTemp);
    EXPECT_THROW(Store().WriteStrings("S", "Key", {"new"}), platform::FileError);
    EXPECT_EQ(files.Content(kFile), before);
    EXPECT_EQ(files.Paths(), Lines{kFile});
}

TEST_F(StoreTest, FailedCopyIsReportedKeepsTheOldFileAndRemovesTheTemp)
{
    // A hidden file makes the restoring visible: its attributes are cleared before the copy, so a
    // store that gave up at the failed copy would leave them at 0.
    Given({"[S]", "Key=old"}, false, platform::kAttrHidden);
    const std::string before = files.Content(kFile);
    files.FailCopies();
    try {
        Store().WriteString("S", "Key", "new");
        ADD_FAILURE() << "a refused copy reported nothing";
    } catch (const platform::FileError& e) {
        EXPECT_EQ(e.Code(), 5);
        // The error has to name the settings file, not the temporary path the caller never passed.
        EXPECT_EQ(e.FileName(), kFile);
    }
    EXPECT_EQ(files.Content(kFile), before);
    EXPECT_EQ(files.GetAttributes(kFile), platform::kAttrHidden);
    EXPECT_EQ(files.Paths(), Lines{kFile});
}

// A protected target refuses CopyOver, so the write only lands if attributes are cleared first.
TEST_F(StoreTest, ProtectedFileIsRewrittenAndKeepsItsAttributes)
{
    const std::uint32_t kCases[] = {platform::kAttrReadOnly, platform::kAttrHidden, platform::kAttrSystem,
                                    platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem};
    for (std::uint32_t attributes : kCases) {
        Given({"[S]", "Key=old"}, false, attributes);
        // The loop shares one file layer, so the calls of earlier rounds would otherwise be
        // counted with this one.
        files.ClearCalls();
        Store().WriteString("S", "Key", "new");
        EXPECT_EQ(Now(), (Lines{"[S]", "Key=new"})) << attributes;
        EXPECT_EQ(files.GetAttributes(kFile), attributes);

        Lines attributeCalls;
        for (const std::string& call : files.Calls()) {
            // rfind with position 0 can match only at the start, so this is a prefix test. It also
            // skips the GetAttributes entries.
            if (call.rfind("SetAttributes ", 0) == 0)
                attributeCalls.push_back(call);
        }
        // Exactly two changes are allowed, first to 0 and then back to the original bits. For
        // read-only, hidden and system together, the second call carries all three combined.
        EXPECT_EQ(attributeCalls, (Lines{"SetAttributes " + kFile + " 0",
                                         "SetAttributes " + kFile + " " + std::to_string(attributes)}));
    }
}

// Removed by someone else between reading and rewriting: copying would create it anew.
class VanishingFiles : public test_support::MemoryFiles {
public:
    // Deletes the settings file as soon as any file has been written. During a store write that is
    // the temporary copy, so the file vanishes after it was read and before its attributes are
    // fetched.
    void WriteAll(const std::string& path, const std::string& content) override
    {
        MemoryFiles::WriteAll(path, content);
        Delete(kFile);
    }
};

TEST(StoreFiles, FileRemovedDuringAWriteIsNotCreatedAgain)
{
    // Built without the StoreTest fixture, because the store has to work on this derived file
    // layer instead of a plain MemoryFiles.
    VanishingFiles files;
    files.Put(kFile, "[S]\r\n");
    store::SettingsFile store(kFile, store::Scrambling::Plain, files);
    EXPECT_THROW(store.WriteString("S", "Key", "v"), platform::FileError);
    // Checks both paths at once: the settings file was not made anew, and the temporary copy was
    // removed despite the error.
    EXPECT_TRUE(files.Paths().empty());
}

struct TempNameCase {
    std::string file;
    std::string temp;
};

const TempNameCase kTempNames[] = {
    {"Vardex.dat", "Vardex.$$$"},
    {"c:\\msdos.sys", "c:\\msdos.$$$"},
    {"archive.tar.gz", "archive.tar.$$$"},
    {"noext", "noext.$$$"},
    {"trailing.", "trailing.$$$"},
    {"C:\\Vardex.v1\\Vardex", "C:\\Vardex.v1\\Vardex.$$$"},
    {"/opt/vardex.d/Vardex", "/opt/vardex.d/Vardex.$$$"},
    {"a.b\\c.d/e.f", "a.b\\c.d/e.$$$"},
    {"a.b/c.d\\e", "a.b/c.d\\e.$$$"},
    {"c:Vardex", "c:Vardex.$$$"},
};

TEST(StoreFiles, TempNameReplacesOnlyTheFileNamesExtension)
{
    // Only a dot after the last separator counts, and both slashes are separators.
    // "archive.tar.gz" loses just "gz", while in "a.b/c.d\e" the dots belong to directories, so
    // the new extension is appended to "e". A name ending in a dot gets no second one.
    for (const TempNameCase& c : kTempNames)
        EXPECT_EQ(store::TempFileName(c.file), c.temp) << c.file;
}

}  // namespace
