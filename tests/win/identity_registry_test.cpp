// The identity functions against the real registry of the throw-away Wine prefix.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/registry.h"
#include "platform/text.h"
#include "platform/win32/registry_win32.h"
#include "store/convert.h"
#include "store/identity.h"
#include "tests/support/identity_cases.h"

namespace {

using namespace identity_cases;
using platform::RootKey;
using Strings = std::vector<std::string>;

// One key under two names: this one is relative to the classes root, the next to the local machine
// root. They have to be changed together, or the cleaning misses what the root key test writes.
const char kClassesScratch[] = "VardexIdentityTest.ext";
const char kClassesScratchBelowMachine[] = "Software\\Classes\\VardexIdentityTest.ext";

// Every place the cases write. None of them exists in a fresh Wine prefix (Windows 9x
// keeps them), so the whole keys go before and after each test.
void Clean()
{
    const auto reg = platform::NewSystemRegistry();
    reg->SetRootKey(RootKey::LocalMachine);
    // Results are ignored, since a key that a test never made cannot be deleted.
    for (const std::string key : {"Network", kProfileListKey, kScratchKey, kClassesScratchBelowMachine})
        reg->DeleteKey(key);
    // Opened only if it exists, so cleaning does not create it. Just the two values are removed
    // and the key itself stays.
    if (reg->OpenKey(kControlKey, platform::KeyOpening::Existing)) {
        reg->DeleteValue("Current User");
        reg->DeleteValue("UserProfiles");
        reg->CloseKey();
    }
    // The scratch path is used under both roots, and a deletion under one leaves the other's key
    // in place.
    reg->SetRootKey(RootKey::CurrentUser);
    reg->DeleteKey(kScratchKey);
}

// Cleans before each test as well as after, so what a crashed run left in the prefix cannot change
// the next result. The helpers each work through a registry object of their own, so they leave no
// key open in, and close none of, the object a test is checking.
class Identity : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    void SeedWith(const identity_cases::Seed& seed) { Apply(*platform::NewSystemRegistry(), seed); }
    std::string Stored(const std::string& path, const std::string& name)
    {
        // Gives the value as its kind and its text in one string, such as "string:old", so a
        // single comparison covers both.
        return Describe(*platform::NewSystemRegistry(), path, name);
    }
    Strings Profiles(bool withDirectories)
    {
        // Filled beforehand, so that a call which added to the list without emptying it would show
        // in the comparison.
        Strings list{"stale"};
        store::GetUserProfiles(
            factory, list, withDirectories ? store::ProfileEntries::WithDirectories : store::ProfileEntries::NamesOnly);
        return list;
    }

    // The functions that take this make their own registry objects with it, so the tests calling
    // them have no object whose open key they could look at afterwards.
    platform::RegistryFactory factory = platform::NewSystemRegistry;
};

// Joins the cleaning fixture to a table of cases. Each alias below gives a suite its name, and
// each uses a case type of its own, so each suite has its own fixture class, as GoogleTest
// demands.
template <class Case>
class IdentityCases : public Identity, public ::testing::WithParamInterface<Case> {
};

using UserName = IdentityCases<UserNameCase>;
TEST_P(UserName, ComesFromTheControlKey)
{
    SeedWith(GetParam().seed);
    EXPECT_EQ(store::GetCurrentUserName(factory), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, UserName, ::testing::ValuesIn(UserNameCases()), Label());

using ProfileName = IdentityCases<ProfileNameCase>;
TEST_P(ProfileName, FollowsTheProfileList)
{
    SeedWith(GetParam().seed);
    EXPECT_EQ(store::ProfileNameOf(factory, GetParam().user), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, ProfileName, ::testing::ValuesIn(ProfileNameCases()), Label());

using ProfileList = IdentityCases<ProfileListCase>;
TEST_P(ProfileList, ListsProfilesWithADirectoryThenTheDefault)
{
    SeedWith(GetParam().seed);
    // The same seed is listed in both forms, so each case states two expected lists: the names
    // alone, and the entries with their directories.
    EXPECT_EQ(Profiles(false), GetParam().names);
    EXPECT_EQ(Profiles(true), GetParam().withDirectories);
}
INSTANTIATE_TEST_SUITE_P(Cases, ProfileList, ::testing::ValuesIn(ProfileListCases()), Label());

// Without an open key a registry object finds nothing, so a value it can no longer see
// shows the key was closed.
using ReadValue = IdentityCases<ReadCase>;
TEST_P(ReadValue, GivesTextOfStringsAndIntegersOnly)
{
    SeedWith(GetParam().seed);
    const auto reg = platform::NewSystemRegistry();
    // Not empty at the start, so a call that leaves the text alone when it finds nothing cannot
    // pass for one that clears it.
    std::string text = "stale";
    store::ReadRegValue(reg.get(), RootKey::LocalMachine, GetParam().path, GetParam().name, text);
    EXPECT_EQ(text, GetParam().expected);
    // Tells something only in cases where the value exists. For a missing value the answer is
    // false whether the key is open or not.
    EXPECT_FALSE(reg->ValueExists(GetParam().name));
}
INSTANTIATE_TEST_SUITE_P(Cases, ReadValue, ::testing::ValuesIn(ReadCases()), Label());

using WriteValue = IdentityCases<WriteCase>;
TEST_P(WriteValue, WritesTheKindAsked)
{
    SeedWith(GetParam().seed);
    const auto reg = platform::NewSystemRegistry();
    store::WriteRegValue(reg.get(), RootKey::LocalMachine, kWritePath, kWriteName, GetParam().text, GetParam().kind);
    // Asked of the object that did the writing. The next line finds the value through a new
    // object, so together they show that it was stored and that the key was closed.
    EXPECT_FALSE(reg->ValueExists(kWriteName));
    EXPECT_EQ(Stored(kWritePath, kWriteName), GetParam().stored);
}
INSTANTIATE_TEST_SUITE_P(Cases, WriteValue, ::testing::ValuesIn(WriteCases()), Label());

using ValueKinds = IdentityCases<KindCase>;
TEST_P(ValueKinds, AreReportedAndReadOnlyAsThemselves)
{
    SeedWith({GetParam().entry});
    const auto object = factory();
    object->SetRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(object->OpenKey(GetParam().entry.path, platform::KeyOpening::Existing));
    EXPECT_TRUE(object->ValueExists("v"));
    EXPECT_EQ(object->GetDataKind("v"), GetParam().kind);
    // Both readers are run on each entry, whatever its kind, so a case also states what the reader
    // of the wrong kind gives. The value "w" stands for one that does not exist.
    EXPECT_EQ(object->ReadString("v"), GetParam().text);
    EXPECT_EQ(object->ReadInteger("v"), GetParam().number);
    EXPECT_FALSE(object->ValueExists("w"));
    EXPECT_EQ(object->GetDataKind("w"), platform::ValueKind::None);
}
INSTANTIATE_TEST_SUITE_P(Cases, ValueKinds, ::testing::ValuesIn(KindCases()), Label());

TEST_F(Identity, IntegerKindLetsTheConversionErrorThroughAndClosesTheKey)
{
    // Letters, nothing at all, digits followed by a letter, and a number one above 2147483647, the
    // largest signed 32-bit integer.
    for (const std::string text : {"abc", "", "12a", "2147483648"}) {
        SCOPED_TRACE(text);
        // Written afresh on each pass, so that a text wrongly stored in one pass does not upset
        // the next.
        SeedWith({Str(kWritePath, kWriteName, "old")});
        const auto reg = platform::NewSystemRegistry();
        try {
            store::WriteRegValue(reg.get(), RootKey::LocalMachine, kWritePath, kWriteName, text, store::kRegInteger);
            ADD_FAILURE() << "no conversion error";
        } catch (const store::ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
        }
        // The error must not skip the closing of the key, and the text must be converted before
        // anything is written: "old" is still there afterwards.
        EXPECT_FALSE(reg->ValueExists(kWriteName));
        EXPECT_EQ(Stored(kWritePath, kWriteName), "string:old");
    }
}

// HKEY_CLASSES_ROOT shows HKEY_LOCAL_MACHINE\Software\Classes, so a value written under one
// root and read under the other proves both map to the right system keys.
TEST_F(Identity, RootKeysAreTheSystemOnes)
{
    const auto reg = platform::NewSystemRegistry();
    store::WriteRegValue(reg.get(), RootKey::ClassesRoot, kClassesScratch, "Name", "classes", store::kRegString);
    EXPECT_EQ(Stored(kClassesScratchBelowMachine, "Name"), "string:classes");

    store::WriteRegValue(reg.get(), RootKey::CurrentUser, kScratchKey, "Name", "user", store::kRegString);
    std::string text;
    store::ReadRegValue(reg.get(), RootKey::CurrentUser, kScratchKey, "Name", text);
    EXPECT_EQ(text, "user");
    // The text still holds "user" from the read before. It must come back empty, which shows both
    // that the two roots are separate and that a missing value clears the text.
    store::ReadRegValue(reg.get(), RootKey::LocalMachine, kScratchKey, "Name", text);
    EXPECT_EQ(text, "");

    // An empty path opens the root key itself. The current user's root has subkeys, so an empty
    // list after the change of root means that no key is open.
    ASSERT_TRUE(reg->OpenKey("", platform::KeyOpening::Existing));
    reg->SetRootKey(RootKey::Users);
    EXPECT_TRUE(reg->GetKeyNames().empty()) << "changing the root closes the open key";
    // This key lies directly under HKEY_USERS, so opening it shows that the new root is in effect.
    ASSERT_TRUE(reg->OpenKey(".Default", platform::KeyOpening::Existing));
    reg->CloseKey();
}

TEST_F(Identity, DeletedKeysTakeTheirSubkeysAlong)
{
    // Only the lowest key is given a value, and the levels above it come into being on the way.
    // RegDeleteKey refuses a key with subkeys on NT systems, so the deletion has to work through
    // them.
    SeedWith({Str(std::string(kScratchKey) + "\\A\\B", "Name", "x")});
    const auto reg = platform::NewSystemRegistry();
    reg->SetRootKey(RootKey::LocalMachine);
    // An empty name would mean the root itself, so it is refused.
    EXPECT_FALSE(reg->DeleteKey(""));
    EXPECT_TRUE(reg->DeleteKey(kScratchKey));
    EXPECT_FALSE(reg->OpenKey(kScratchKey, platform::KeyOpening::Existing));
    // The parent must survive: only the named key and what lies below it may go.
    EXPECT_TRUE(reg->OpenKey("Software", platform::KeyOpening::Existing));
}

// A list a policy writes: its entries are the key's value names, subkeys are none of them.
TEST_F(Identity, ValueNamesAreTheOpenKeysOwn)
{
    const std::string list = std::string(kScratchKey) + "\\List";
    SeedWith(
        {Str(list, "S-1-5-21-1-2-3-1001", "08:00-17:00"), Int(list, "2", 7), Str(list + "\\Below", "hidden", "x")});
    const auto reg = platform::NewSystemRegistry();
    reg->SetRootKey(RootKey::LocalMachine);
    EXPECT_TRUE(reg->GetValueNames().empty()) << "no key open";
    ASSERT_TRUE(reg->OpenKey(list, platform::KeyOpening::Existing));
    auto names = reg->GetValueNames();
    // The registry promises no order for value names. Sorted by byte, "2" comes before "S".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"2", "S-1-5-21-1-2-3-1001"}));
    // Opened while the list's key is still open, and by its full path from the root: the path is
    // not taken as relative to the open key. The new key replaces the old one, so only its own
    // name is listed.
    ASSERT_TRUE(reg->OpenKey(list + "\\Below", platform::KeyOpening::Existing));
    EXPECT_EQ(reg->GetValueNames(), std::vector<std::string>{"hidden"});
    reg->CloseKey();
}

TEST(SameTextLocale, IgnoresLetterCaseByTheUserLocale)
{
    // The false pairs each rule out a shortcut: a trailing space counts, a shared beginning is not
    // enough, and an accent is not dropped. "[" and "{" are 5B and 7B, 20 hex apart just like "A"
    // and "a", so a comparison that merely ignored that bit would wrongly call them the same.
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // UTF-8: C3 84 and C3 A4 are the two cases of A-umlaut, D0 94 and D0 B4 of the Cyrillic De.
    // clang-format off
    const Case cases[] = {
        {"", "", true},          {"alice", "ALICE", true},   {"MiXeD 1", "mixed 1", true},
        {"\xC3\x84rger", "\xC3\xA4RGER", true}, {"alice", "alicE ", false}, {"alice", "al", false},
        {"a", "", false},        {"[", "{", false},          {"\xC3\x84", "A", false},
        {"\xD0\x94\xD0\xB0", "\xD0\xB4\xD0\x90", true}, {"\xD0\x94", "\xD0\x95", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(platform::SameTextLocale(c.a, c.b), c.same) << '"' << c.a << "\" \"" << c.b << '"';
        // Asked both ways round, since the answer must not depend on which text comes first, as
        // with "alice" and "al", where one is shorter.
        EXPECT_EQ(platform::SameTextLocale(c.b, c.a), c.same) << '"' << c.b << "\" \"" << c.a << '"';
    }
}

}  // namespace
