/*
 * Exercises the block that sets a per-account registry value to 1 and later puts the earlier value
 * back, against an in-memory registry and file store. Block reads the prior value, saves it in the
 * state file and only then writes the registry; Release and ReleaseAll go the other way and remove
 * the file once nothing is held. Blocks made in one test share the fixture's files and hives, so a
 * second one stands for a restarted service. The last tests cover the state file's text form
 * alone.
 */
#include "service/task_manager_block.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/memory_files.h"

namespace service {
namespace {

const char kState[] = "data\\TaskManager.state";
const char kAlice[] = "S-1-5-21-100-200-300-1001";
const char kBob[] = "S-1-5-21-100-200-300-1002";

PolicyValue Absent() { return {}; }
// Little-endian bytes, as the registry holds a DWORD: Dword(7) gives 07 00 00 00.
PolicyValue Dword(std::uint32_t v)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return {true, kRegDword, bytes};
}
// REG_SZ "1" as the W calls store it: UTF-16 with its terminating NUL.
PolicyValue Text1() { return {true, 1, std::string("1\0\0\0", 4)}; }

// HKEY_USERS as a map; a SID missing from `loaded` has no hive to read or write.
struct FakeHives {
    std::map<std::string, PolicyValue> values;
    std::map<std::string, bool> loaded;
    std::vector<std::string> writes;

    // The callbacks capture this object, so it must outlive every block built from them.
    PolicyRegistry Registry()
    {
        return {[this](const std::string& sid) -> std::optional<PolicyValue> {
                    // operator[] adds an unknown SID as false, so an account no test mentioned
                    // counts as unloaded.
                    if (!loaded[sid])
                        return std::nullopt;
                    // A loaded SID without an entry gets a default PolicyValue, the same as
                    // Absent().
                    return values[sid];
                },
                [this](const std::string& sid, const PolicyValue& value) {
                    if (!loaded[sid])
                        return false;
                    // Recorded only once the write is accepted, so a test can tell an untouched
                    // value from one rewritten with the same content.
                    writes.push_back(sid);
                    values[sid] = value;
                    return true;
                }};
    }
};

struct BlockTest : ::testing::Test {
    test_support::MemoryFiles files;
    FakeHives hives;
    std::vector<std::string> secured;

    TaskManagerBlock Make()
    {
        return TaskManagerBlock(kState, files, hives.Registry(),
                                [this](const std::string& path) { secured.push_back(path); });
    }
};

struct PriorCase {
    const char* name;
    PolicyValue prior;
};
// DwordOne is already 1 before the lock and must survive the unlock. EmptyBinary exists but has no
// bytes, so it must not be mistaken for Absent.
const PriorCase kPriors[] = {
    {"Absent", Absent()}, {"DwordZero", Dword(0)},        {"DwordOne", Dword(1)},
    {"String", Text1()},  {"EmptyBinary", {true, 3, ""}},
};

class PriorStateTest : public BlockTest, public ::testing::WithParamInterface<PriorCase> {};

// Locked: 1 in place, the prior value in the file, the file secured. Unlocked: exactly the
// prior value back and no file left.
TEST_P(PriorStateTest, LockSetsOneAndUnlockPutsBackExactlyWhatWasThere)
{
    hives.loaded[kAlice] = true;
    hives.values[kAlice] = GetParam().prior;
    TaskManagerBlock block = Make();

    ASSERT_TRUE(block.Block(kAlice));
    EXPECT_EQ(hives.values[kAlice], DisabledTaskManager());
    EXPECT_TRUE(files.Exists(kState));
    EXPECT_EQ(secured, std::vector<std::string>{kState});

    ASSERT_TRUE(block.Release(kAlice));
    EXPECT_EQ(hives.values[kAlice], GetParam().prior);
    EXPECT_FALSE(files.Exists(kState));
}

// The service died during the lock: a new one, from the file alone, puts the value back.
TEST_P(PriorStateTest, ANewServiceRestoresFromTheFileAfterACrash)
{
    hives.loaded[kAlice] = true;
    hives.values[kAlice] = GetParam().prior;
    // The temporary block is gone after this statement; only the file and the hive carry over.
    ASSERT_TRUE(Make().Block(kAlice));

    TaskManagerBlock restarted = Make();
    EXPECT_TRUE(restarted.ReleaseAll());
    EXPECT_EQ(hives.values[kAlice], GetParam().prior);
    EXPECT_FALSE(files.Exists(kState));
}

// The names become part of the test names, where gtest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Priors, PriorStateTest, ::testing::ValuesIn(kPriors),
                         [](const ::testing::TestParamInfo<PriorCase>& info) { return std::string(info.param.name); });

TEST_F(BlockTest, ASecondLockKeepsTheFirstPriorValue)
{
    hives.loaded[kAlice] = true;
    hives.values[kAlice] = Dword(0);
    TaskManagerBlock block = Make();
    ASSERT_TRUE(block.Block(kAlice));
    // The copy restarted locked and reported it again: the 1 now there is not the prior value.
    ASSERT_TRUE(block.Block(kAlice));
    // Had the second Block saved what it found, this would put 1 back instead of 0.
    ASSERT_TRUE(block.Release(kAlice));
    EXPECT_EQ(hives.values[kAlice], Dword(0));
}

TEST_F(BlockTest, AccountsAreKeptApartAndAnUnlockWithoutALockWritesNothing)
{
    hives.loaded[kAlice] = hives.loaded[kBob] = true;
    hives.values[kAlice] = Dword(0);
    hives.values[kBob] = Text1();
    TaskManagerBlock block = Make();
    ASSERT_TRUE(block.Block(kAlice));
    EXPECT_EQ(hives.values[kBob], Text1()) << "another account's value changed";

    // Drops the write made by Alice's lock, so that anything recorded next comes from Bob's
    // release.
    hives.writes.clear();
    EXPECT_TRUE(block.Release(kBob));
    EXPECT_TRUE(hives.writes.empty());
    EXPECT_TRUE(block.Holds(kAlice));

    ASSERT_TRUE(block.Block(kBob));
    ASSERT_TRUE(block.Release(kAlice));
    EXPECT_EQ(hives.values[kAlice], Dword(0));
    EXPECT_TRUE(block.Holds(kBob));
    // Bob's prior value is still held, so releasing Alice must not remove the shared file.
    EXPECT_TRUE(files.Exists(kState));
}

// A hive that cannot be read is not changed; one unloaded since the lock keeps its prior value
// held for the next start.
TEST_F(BlockTest, AnUnreadableOrUnloadedHiveKeepsItsPriorValueHeld)
{
    TaskManagerBlock block = Make();
    EXPECT_FALSE(block.Block(kAlice));
    EXPECT_TRUE(hives.writes.empty());
    EXPECT_FALSE(files.Exists(kState));

    hives.loaded[kAlice] = hives.loaded[kBob] = true;
    hives.values[kAlice] = Dword(0);
    hives.values[kBob] = Absent();
    ASSERT_TRUE(block.Block(kAlice));
    ASSERT_TRUE(block.Block(kBob));
    hives.loaded[kAlice] = false;
    EXPECT_FALSE(block.Release(kAlice));
    EXPECT_FALSE(block.ReleaseAll()) << "Alice's value is still held";
    // ReleaseAll reports failure because of Alice, yet still restores Bob: one unloaded hive does
    // not hold up the others.
    EXPECT_EQ(hives.values[kBob], Absent());
    EXPECT_TRUE(block.Holds(kAlice));
    EXPECT_FALSE(block.Holds(kBob));

    hives.loaded[kAlice] = true;
    // A new block knows Alice's value from the file alone, so Bob's release must have left her
    // entry there.
    EXPECT_TRUE(Make().ReleaseAll());
    EXPECT_EQ(hives.values[kAlice], Dword(0));
    EXPECT_FALSE(files.Exists(kState));
}

// The prior value is on disk before the registry changes: a failed write leaves 1 unwritten.
TEST_F(BlockTest, NoLockWhenThePriorValueCannotBeKept)
{
    hives.loaded[kAlice] = true;
    hives.values[kAlice] = Dword(0);
    files.FailCreate(kState);
    EXPECT_FALSE(Make().Block(kAlice));
    EXPECT_EQ(hives.values[kAlice], Dword(0));
}

TEST_F(BlockTest, NamesThatAreNotSidsAreRefused)
{
    for (const char* name : {"", "S-1-", "S-1-5-", "S-1-5--21", "..\\S-1-5", "S-1-5-21\\x", "s-1-5-18", "S-1-5-18 1"}) {
        // Marked as loaded so that a refusal comes from the name check and not from a missing
        // hive.
        hives.loaded[name] = true;
        EXPECT_FALSE(IsSidString(name)) << name;
        EXPECT_FALSE(Make().Block(name)) << name;
    }
    EXPECT_TRUE(hives.writes.empty());
    for (const char* sid : {"S-1-5-18", kAlice})
        EXPECT_TRUE(IsSidString(sid)) << sid;
}

TEST(PriorValuesText, FormatsAndParsesBack)
{
    const PriorValues values = {{kAlice, Absent()}, {kBob, Text1()}, {"S-1-5-18", {true, 3, ""}}};
    const std::string text = FormatPriorValues(values);
    // Entries come out in SID order, whatever order they were listed in. Each line has the SID,
    // the decimal type and the bytes in hex; an empty value keeps the space after its type.
    EXPECT_EQ(text, "S-1-5-18 3 \nS-1-5-21-100-200-300-1001 absent\nS-1-5-21-100-200-300-1002 1 31000000\n");
    PriorValues read;
    ASSERT_TRUE(ParsePriorValues(text, read));
    EXPECT_EQ(read, values);
    // CRLF and blank lines are accepted. The three entries read before are replaced, not merged
    // with.
    ASSERT_TRUE(ParsePriorValues("S-1-5-18 4 01000000\r\n\r\n", read));
    EXPECT_EQ(read, (PriorValues{{"S-1-5-18", Dword(1)}}));
}

TEST(PriorValuesText, RejectsWhatItDoesNotWriteAndKeepsTheOldValues)
{
    const PriorValues before = {{kAlice, Dword(7)}};
    // Among these are a missing type, a non-hex digit, an odd number of digits, a type beyond 32
    // bits and a repeated SID.
    for (const char* bad :
         {"S-1-5-18", "S-1-5-18 absent extra", "S-1-5-18 4 0g", "S-1-5-18 4 010", "x 4 01", "S-1-5-18 -4 01",
          "S-1-5-18 99999999999 01", "S-1-5-18 4 01 02", "S-1-5-18 absent\nS-1-5-18 4 01"}) {
        PriorValues read = before;
        EXPECT_FALSE(ParsePriorValues(bad, read)) << bad;
        // In the last case the first line is valid by itself, so entries must not reach the output
        // before the whole text has parsed.
        EXPECT_EQ(read, before) << bad;
    }
}

}  // namespace
}  // namespace service
