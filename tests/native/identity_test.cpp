// The identity functions over the in-memory registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "platform/text.h"
#include "store/convert.h"
#include "store/identity.h"
#include "tests/support/identity_cases.h"
#include "tests/support/memory_registry.h"

namespace {

using namespace identity_cases;
using platform::RootKey;
using platform::ValueKind;
using Strings = std::vector<std::string>;

// Each test gets a fresh registry in memory and a factory over it. The functions under test take
// the factory or an object from it, so no test touches the machine's own registry.
class Identity : public ::testing::Test {
protected:
    void SeedWith(const identity_cases::Seed& seed) { Apply(*reg.NewObject(), seed); }
    std::string Stored(const std::string& path, const std::string& name)
    {
        // Gives kind and data as one text, such as "string:old", so a single comparison catches a
        // value that was rewritten with another kind.
        return Describe(*reg.NewObject(), path, name);
    }
    Strings Profiles(bool withDirectories)
    {
        // The entry put in beforehand must be gone afterwards: GetUserProfiles replaces the list
        // and does not append to it.
        Strings list{"stale"};
        store::GetUserProfiles(
            factory, list, withDirectories ? store::ProfileEntries::WithDirectories : store::ProfileEntries::NamesOnly);
        return list;
    }

    // Must stay declared before the factory, since members are initialised in the order of
    // declaration and the factory is made from this registry.
    MemoryRegistry reg;
    platform::RegistryFactory factory = reg.Factory();
};

// Joins the fixture with a parameter of one case type. Each alias below becomes a suite of its
// own, which TEST_P and INSTANTIATE_TEST_SUITE_P refer to by the alias name.
template <class Case>
class IdentityCases : public Identity, public ::testing::WithParamInterface<Case> {
};

using UserName = IdentityCases<UserNameCase>;
TEST_P(UserName, ComesFromTheControlKey)
{
    SeedWith(GetParam().seed);
    EXPECT_EQ(store::GetCurrentUserName(factory), GetParam().expected);
    // An open key left behind by any path through the function, early returns included, would be
    // counted here.
    EXPECT_EQ(reg.OpenKeyCount(), 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, UserName, ::testing::ValuesIn(UserNameCases()), Label());

using ProfileName = IdentityCases<ProfileNameCase>;
TEST_P(ProfileName, FollowsTheProfileList)
{
    SeedWith(GetParam().seed);
    // The profile is looked up for a given user, independent of who is logged on. The answer is
    // the name of a profile or the fallback ".Default".
    EXPECT_EQ(store::ProfileNameOf(factory, GetParam().user), GetParam().expected);
    EXPECT_EQ(reg.OpenKeyCount(), 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, ProfileName, ::testing::ValuesIn(ProfileNameCases()), Label());

using ProfileList = IdentityCases<ProfileListCase>;
TEST_P(ProfileList, ListsProfilesWithADirectoryThenTheDefault)
{
    SeedWith(GetParam().seed);
    // The same seed is listed in both forms, so the plain names and the "name=directory" entries
    // are checked against each other's case.
    EXPECT_EQ(Profiles(false), GetParam().names);
    EXPECT_EQ(Profiles(true), GetParam().withDirectories);
    EXPECT_EQ(reg.OpenKeyCount(), 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, ProfileList, ::testing::ValuesIn(ProfileListCases()), Label());

using ReadValue = IdentityCases<ReadCase>;
TEST_P(ReadValue, GivesTextOfStringsAndIntegersOnly)
{
    SeedWith(GetParam().seed);
    const auto object = reg.NewObject();
    // Starts with text that no caller should see again: a value that is missing or of an
    // unreadable kind must empty the output, not leave it alone.
    std::string text = "stale";
    store::ReadRegValue(object.get(), RootKey::LocalMachine, GetParam().path, GetParam().name, text);
    EXPECT_EQ(text, GetParam().expected);
    EXPECT_EQ(reg.OpenKeyCount(), 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, ReadValue, ::testing::ValuesIn(ReadCases()), Label());

using WriteValue = IdentityCases<WriteCase>;
TEST_P(WriteValue, WritesTheKindAsked)
{
    SeedWith(GetParam().seed);
    const auto object = reg.NewObject();
    store::WriteRegValue(object.get(), RootKey::LocalMachine, kWritePath, kWriteName, GetParam().text, GetParam().kind);
    // Counted before Stored looks at the value through another registry object, so the number
    // speaks for WriteRegValue alone.
    EXPECT_EQ(reg.OpenKeyCount(), 0);
    EXPECT_EQ(Stored(kWritePath, kWriteName), GetParam().stored);
}
INSTANTIATE_TEST_SUITE_P(Cases, WriteValue, ::testing::ValuesIn(WriteCases()), Label());

using ValueKinds = IdentityCases<KindCase>;
TEST_P(ValueKinds, AreReportedAndReadOnlyAsThemselves)
{
    SeedWith({GetParam().entry});
    // This test asks the registry object directly, without the store functions, because those rely
    // on the way it reports kinds and reads values.
    const auto object = factory();
    object->SetRootKey(RootKey::LocalMachine);
    // The queries below work on the key opened here, so a failure has to end the test.
    ASSERT_TRUE(object->OpenKey(GetParam().entry.path, platform::KeyOpening::Existing));
    EXPECT_TRUE(object->ValueExists("v"));
    EXPECT_EQ(object->GetDataKind("v"), GetParam().kind);
    EXPECT_EQ(object->ReadString("v"), GetParam().text);
    EXPECT_EQ(object->ReadInteger("v"), GetParam().number);
    // A name that was never written must be told apart from a value that is present but reads as
    // empty.
    EXPECT_FALSE(object->ValueExists("w"));
    EXPECT_EQ(object->GetDataKind("w"), platform::ValueKind::None);
}
INSTANTIATE_TEST_SUITE_P(Cases, ValueKinds, ::testing::ValuesIn(KindCases()), Label());

TEST_F(Identity, IntegerKindLetsTheConversionErrorThroughAndClosesTheKey)
{
    // The refused texts mark the limits of the conversion: no empty text, no trailing letters, no
    // leading blank, no hexadecimal form, and 2147483648 is one more than a signed 32-bit integer
    // can hold.
    for (const std::string text : {"abc", "", "12a", " 1", "0x10", "2147483648"}) {
        SCOPED_TRACE(text);
        // Set anew in each round, so that each text is tried against the same old value.
        reg.SetString(RootKey::LocalMachine, kWritePath, kWriteName, "old");
        const auto object = reg.NewObject();
        try {
            store::WriteRegValue(object.get(), RootKey::LocalMachine, kWritePath, kWriteName, text, store::kRegInteger);
            ADD_FAILURE() << "no conversion error";
        } catch (const store::ConversionError& e) {
            // The message quotes the text as given, so the empty one reads "'' is not a valid
            // integer value".
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
        }
        // The key is already open when the conversion fails, so it must be closed on the way of
        // the exception too. The old value must still be there, which means that the conversion
        // comes before the write.
        EXPECT_EQ(reg.OpenKeyCount(), 0);
        EXPECT_EQ(Stored(kWritePath, kWriteName), "string:old");
    }
}

TEST_F(Identity, WritesLandInTheRootAsked)
{
    // One object serves both roots in turn, so each call must select its root itself and not rely
    // on what the call before left set.
    const auto object = reg.NewObject();
    store::WriteRegValue(object.get(), RootKey::CurrentUser, "Software\\Vardex", "Name", "user", store::kRegString);
    const auto value = reg.GetValue(RootKey::CurrentUser, "Software\\Vardex", "Name");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->data, MemoryRegistry::StringBytes("user"));
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, "Software\\Vardex"));

    std::string text = "stale";
    store::ReadRegValue(object.get(), RootKey::LocalMachine, "Software\\Vardex", "Name", text);
    // The same path and name under the other root do not count: the text is emptied, then filled
    // by the read from CurrentUser.
    EXPECT_EQ(text, "");
    store::ReadRegValue(object.get(), RootKey::CurrentUser, "Software\\Vardex", "Name", text);
    EXPECT_EQ(text, "user");
}

TEST_F(Identity, NoRegistryObjectDoesNothing)
{
    std::string text = "stale";
    // Without an object the read still empties the text, as it does for a missing value.
    store::ReadRegValue(nullptr, RootKey::LocalMachine, kControlKey, "Current User", text);
    EXPECT_EQ(text, "");
    // "abc" as an integer would raise a conversion error, so the quiet return shows that the null
    // check comes before the conversion.
    EXPECT_NO_THROW(
        store::WriteRegValue(nullptr, RootKey::LocalMachine, kWritePath, kWriteName, "abc", store::kRegInteger));
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, kWritePath));
}

TEST_F(Identity, FactoryWithoutRegistryGivesTheDefaults)
{
    // Two ways to have no registry: a factory that holds no function, and one that returns null.
    // The first must be tested before it is called, the second after.
    for (const platform::RegistryFactory& none :
         {platform::RegistryFactory(), platform::RegistryFactory([] { return nullptr; })}) {
        EXPECT_EQ(store::GetCurrentUserName(none), ".Default");
        EXPECT_EQ(store::ProfileNameOf(none, "alice"), ".Default");
        Strings list{"stale"};
        store::GetUserProfiles(none, list, store::ProfileEntries::WithDirectories);
        // The default entry is added even when nothing could be read. It has "#" in the place of a
        // directory.
        EXPECT_EQ(list, Strings{".Default=#"});
    }
}

// A user who may only read the machine keys cannot open them with full access.
TEST_F(Identity, KeysWithoutFullAccessCountAsMissing)
{
    reg.SetString(RootKey::LocalMachine, kControlKey, "Current User", "alice");
    reg.SetString(RootKey::LocalMachine, std::string(kProfileListKey) + "\\alice", "ProfileImagePath", "C:\\A");
    reg.SetString(RootKey::LocalMachine, std::string(kProfileListKey) + "\\bob", "ProfileImagePath", "C:\\B");
    reg.SetString(RootKey::LocalMachine, kLogonKey, "UserProfiles", "1");
    // Shows that bob is found while his key can be opened, so the changes below come from the
    // denials and not from the seed.
    ASSERT_EQ(store::ProfileNameOf(factory, "bob"), "bob");

    reg.DenyAccess(RootKey::LocalMachine, std::string(kProfileListKey) + "\\bob");
    // A denied profile drops out of the list alone. Alice, listed beside him, stays, and the
    // default still closes the list.
    EXPECT_EQ(Profiles(true), (Strings{"alice=C:\\A", ".Default=#"}));
    EXPECT_EQ(store::ProfileNameOf(factory, "bob"), ".Default");
    EXPECT_EQ(store::ProfileNameOf(factory, "alice"), "alice");

    // Alice's own profile key is still readable here. The logon key decides whether profiles are
    // used at all, so without it her name falls back to ".Default".
    reg.DenyAccess(RootKey::LocalMachine, kLogonKey);
    EXPECT_EQ(store::ProfileNameOf(factory, "alice"), ".Default");

    reg.DenyAccess(RootKey::LocalMachine, kProfileListKey);
    EXPECT_EQ(Profiles(false), Strings{".Default"});

    // Denying the top key must cover the keys below it, among them the one with the current user's
    // name.
    reg.DenyAccess(RootKey::LocalMachine, "System");
    EXPECT_EQ(store::GetCurrentUserName(factory), ".Default");
    EXPECT_EQ(reg.OpenKeyCount(), 0);
}

TEST_F(Identity, WriteToAKeyWithoutAccessDoesNothingNotEvenConvert)
{
    reg.DenyAccess(RootKey::LocalMachine, kScratchKey);
    const auto object = reg.NewObject();
    // Of the three kinds only the integer one would convert "abc" and throw. None may throw,
    // because the key is opened first and the failure to open it ends the call.
    for (int kind : {store::kRegString, store::kRegExpandString, store::kRegInteger})
        EXPECT_NO_THROW(store::WriteRegValue(object.get(), RootKey::LocalMachine, kWritePath, kWriteName, "abc", kind));
    // A failed write must not leave a new, empty key behind.
    EXPECT_FALSE(reg.KeyExists(RootKey::LocalMachine, kScratchKey));
}

TEST_F(Identity, ProfilesKeepTheRegistrysOrder)
{
    // The names are in neither alphabetical nor reverse order, so any sorting would show. The
    // default comes last whatever the others are called.
    for (const char* name : {"Zed", "alice", "Mid"})
        reg.SetString(RootKey::LocalMachine, std::string(kProfileListKey) + "\\" + name, "ProfileImagePath", "D");
    EXPECT_EQ(Profiles(false), (Strings{"Zed", "alice", "Mid", ".Default"}));
}

TEST_F(Identity, StringsEndAtTheirFirstNul)
{
    // The data is six bytes long, with a NUL after "ab" and another at the end. Only the part
    // before the first one is text, although the stored length goes further.
    reg.SetValue(RootKey::LocalMachine, kControlKey, "Current User", {ValueKind::String, {'a', 'b', 0, 'c', 'd', 0}});
    EXPECT_EQ(store::GetCurrentUserName(factory), "ab");
}

// Kinds the registry has beyond those the functions name: never text, but present all the same.
TEST_F(Identity, OtherValueKindsReadEmptyButCountAsPresent)
{
    const ValueKind kinds[] = {ValueKind::None, ValueKind::MultiString, static_cast<ValueKind>(5),
                               static_cast<ValueKind>(11)};
    for (ValueKind kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The data begins with "b" and a NUL, so a function that took it for text without looking
        // at the kind would return "b", the name of an existing profile, and not the default.
        reg.SetValue(RootKey::LocalMachine, kControlKey, "Current User", {kind, {'b', 0, 0, 0, 0, 0, 0, 0}});
        reg.SetString(RootKey::LocalMachine, std::string(kProfileListKey) + "\\b", "ProfileImagePath", "D");
        reg.SetValue(RootKey::LocalMachine, kLogonKey, "UserProfiles", {kind, {}});
        EXPECT_EQ(store::GetCurrentUserName(factory), ".Default");
        // The "UserProfiles" value counts by its presence, even with an odd kind and no data. The
        // user "B" then matches the key "b", and the answer has the spelling of the key.
        EXPECT_EQ(store::ProfileNameOf(factory, "B"), "b");
    }
}

TEST(SameTextLocale, IgnoresLetterCaseOnly)
{
    // "[" and "{", "@" and "`", "^" and "~" differ by 20 hexadecimal, just as a capital and its
    // small letter do. A comparison that merely ignored that bit would call them equal.
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // clang-format off
    const Case cases[] = {
        {"", "", true},      {"alice", "ALICE", true}, {"MiXeD 1", "mixed 1", true}, {"alice", "alicE ", false},
        {"alice", "al", false}, {"a", "", false},      {"[", "{", false},             {"@", "`", false},
        {"1", "!", false},   {"^", "~", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Compared in both orders, since a shorter text against a longer one could pass in one
        // direction only.
        EXPECT_EQ(platform::SameTextLocale(c.a, c.b), c.same) << '"' << c.a << "\" \"" << c.b << '"';
        EXPECT_EQ(platform::SameTextLocale(c.b, c.a), c.same) << '"' << c.b << "\" \"" << c.a << '"';
    }
}

// ---- Accounts known by SID

const char kNtProfiles[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

TEST(AccountSids, OnlyAccountsThatLogOnAreListed)
{
    // The accepted SIDs begin with S-1-5-21- or S-1-12-1- in either letter case. The service
    // accounts 18, 19 and 20 and the group S-1-5-32-544 are refused, and so is the bare prefix
    // with no numbers after it.
    struct Case {
        const char* sid;
        bool logsOn;
    };
    const Case cases[] = {
        {"S-1-5-21-1004336348-1177238915-682003330-1001", true},
        {"s-1-5-21-1-2-3-500", true},
        {"S-1-12-1-1234-5678-9012-3456", true},
        {"S-1-5-18", false},
        {"S-1-5-19", false},
        {"S-1-5-20", false},
        {"S-1-5-32-544", false},
        {"S-1-5-21-1-2-3-1001.bak", false},  // Windows' copy of a damaged profile
        {"S-1-5-21-", false},
        {".Default", false},
        {"alice", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::IsLogonAccountSid(c.sid), c.logsOn) << c.sid;
}

TEST_F(Identity, AccountListTakesTheProfileListThenLocalAccountsEachOnce)
{
    // Written as an expandable string, the kind Windows itself uses for profile directories.
    const auto profile = [&](const std::string& sid, const std::string& dir) {
        reg.SetExpandString(RootKey::LocalMachine, std::string(kNtProfiles) + "\\" + sid, "ProfileImagePath", dir);
    };
    profile("S-1-5-18", "%systemroot%\\system32\\config\\systemprofile");
    profile("S-1-5-21-7-8-9-1001", "C:\\Users\\alice");
    profile("S-1-5-20", "C:\\Windows\\ServiceProfiles\\NetworkService");
    // The trailing backslash must not lead to an empty name: the last part of this path is
    // "bob.OTHER".
    profile("S-1-5-21-7-8-9-1002", "C:\\Users\\bob.OTHER\\");
    profile("S-1-12-1-11-22-33-44", "C:\\Users\\dana");
    reg.AddKey(RootKey::LocalMachine, std::string(kNtProfiles) + "\\S-1-5-21-7-8-9-1005");  // no directory
    const std::vector<platform::Account> locals = {
        {"s-1-5-21-7-8-9-1001", "alice", false},  // logged on already, in other letter case
        {"S-1-5-21-7-8-9-1003", "carol", false},  // never logged on
        {"S-1-5-32-544", "Administrators", false},
    };
    // Knows alice only. The empty answer for the others sends the function on to the next source
    // of a name.
    const auto nameOf = [](const std::string& sid) {
        return sid == "S-1-5-21-7-8-9-1001" ? std::string("alice") : std::string();
    };

    // Six profile keys go in. The two service accounts fall away and four remain. Of the local
    // accounts alice is a duplicate and the Administrators group does not log on, so only carol is
    // added, which makes five.
    const std::vector<platform::Account> accounts = store::LogonAccounts(factory, locals, nameOf);

    Strings shown, sids;
    for (const platform::Account& a : accounts) {
        shown.push_back(a.name);
        sids.push_back(a.sid);
    }
    // Windows' name first, then the profile directory, then the SID itself.
    EXPECT_EQ(shown, (Strings{"alice", "bob.OTHER", "dana", "S-1-5-21-7-8-9-1005", "carol"}));
    // Alice keeps the spelling of the profile list. The local entry with the small "s" is
    // recognised as the same account and adds nothing.
    EXPECT_EQ(sids, (Strings{"S-1-5-21-7-8-9-1001", "S-1-5-21-7-8-9-1002", "S-1-12-1-11-22-33-44",
                             "S-1-5-21-7-8-9-1005", "S-1-5-21-7-8-9-1003"}));
    EXPECT_EQ(reg.OpenKeyCount(), 0);
}

TEST_F(Identity, WithoutTheNtProfileListOnlyLocalAccountsAreListed)
{
    // No name lookup is passed. That must be accepted here, where there is no profile that needs a
    // name, as carol brings her own.
    const std::vector<platform::Account> accounts =
        store::LogonAccounts(factory, {{"S-1-5-21-7-8-9-1003", "carol", false}}, nullptr);
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].name, "carol");
    // An account without a profile key gives an empty name, not an error.
    EXPECT_EQ(store::ProfileDirectoryName(factory, "S-1-5-21-7-8-9-1003"), "");
}

TEST(Administrator, BySidByOldNameOrByMembership)
{
    const std::string kCarolSid = "S-1-5-21-7-8-9-1003";
    const platform::Account carol{kCarolSid, "carol", false};
    const platform::Account alice{"S-1-5-21-7-8-9-1001", "alice", false};
    const platform::Account member{"S-1-5-21-7-8-9-1004", "dave", true};
    const platform::Account domainCarol{"S-1-5-21-5-5-5-1003", "OFFICE\\carol", false};
    // The empty SID marks a Windows 9x profile, for which only names can be compared.
    const platform::Account nineX{"", "alice", false};
    struct Case {
        const char* label;
        platform::Account who;
        std::string admin;
        std::string adminSid;
        bool administrator;
    };
    // A resolved SID decides over the name: "OFFICE\carol" is refused while "carol" resolves to
    // another SID, and accepted by the part after the backslash once it no longer resolves.
    // Membership in Administrators is enough even when someone else is named. With a SID the old
    // name ignores letter case, so "Carol" matches carol, but for a 9x profile "Alice" does not
    // match alice.
    const Case cases[] = {
        {"named by SID", carol, kCarolSid, kCarolSid, true},
        {"SID in other letter case", carol, "s-1-5-21-7-8-9-1003", "s-1-5-21-7-8-9-1003", true},
        {"another's SID", alice, kCarolSid, kCarolSid, false},
        {"old name resolved to the SID", carol, "carol", kCarolSid, true},
        {"old name of another domain's account", domainCarol, "carol", kCarolSid, false},
        {"old name no longer resolved", carol, "Carol", "", true},
        {"old unresolved name, account of a domain", domainCarol, "carol", "", true},
        {"old unresolved name of another", alice, "carol", "", false},
        {"empty: a member of Administrators", member, "", "", true},
        {"empty: a standard user", alice, "", "", false},
        {"a member beside the one named", member, kCarolSid, kCarolSid, true},
        {"9x: empty is everybody", nineX, "", "", true},
        {"9x: the exact name", nineX, "alice", "", true},
        {"9x: the name in other letter case", nineX, "Alice", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::IsAdministrator(c.who, c.admin, c.adminSid), c.administrator) << c.label;
}

TEST(SectionChoice, EachKeyGroupFromTheOwnSectionOnceItHoldsItElseDefault)
{
    const std::string kSid = "S-1-5-21-7-8-9-1001";
    using Keys = std::vector<std::pair<std::string, std::string>>;
    // The three results are the sections from which the password, the hours and the options are
    // read, given the keys present in the file.
    struct Case {
        const char* label;
        std::string section;
        Keys file;
        std::string password, hours, options;
    };
    // Each group has one key that switches it to the own section: "LockPwd" for the password,
    // "TimeLimit" for the hours, "ProfileName" for the options. With "LockPwd" and "TimeLimit"
    // present, password and hours come from the SID's section and the options still from
    // ".Default". A 9x name needs no key for the first two, but its options follow the same rule.
    const Case cases[] = {
        {"no section", kSid, {}, ".Default", ".Default", ".Default"},
        {"a name alone", kSid, {{kSid, "Name"}}, ".Default", ".Default", ".Default"},
        {"a password from the Admin page", kSid, {{kSid, "LockPwd"}}, kSid, ".Default", ".Default"},
        {"hours from the Admin page", kSid, {{kSid, "LockPwd"}, {kSid, "TimeLimit"}}, kSid, kSid, ".Default"},
        {"the account's own save", kSid, {{kSid, "LockPwd"}, {kSid, "ProfileName"}}, kSid, ".Default", kSid},
        {"another account's section", kSid, {{"S-1-5-21-7-8-9-1002", "LockPwd"}}, ".Default", ".Default", ".Default"},
        {"9x name keeps its own password and hours", "alice", {}, "alice", "alice", ".Default"},
        {".Default itself", ".Default", {}, ".Default", ".Default", ".Default"},
    };
    for (const Case& c : cases) {
        // Stands in for a look into the settings file. Section and key must match together, so a
        // key in another account's section does not count.
        const auto has = [&](const std::string& section, const std::string& key) {
            return std::find(c.file.begin(), c.file.end(), std::make_pair(section, key)) != c.file.end();
        };
        EXPECT_EQ(store::SectionFor(c.section, store::KeyGroup::Password, has), c.password) << c.label;
        EXPECT_EQ(store::SectionFor(c.section, store::KeyGroup::Hours, has), c.hours) << c.label;
        EXPECT_EQ(store::SectionFor(c.section, store::KeyGroup::Options, has), c.options) << c.label;
    }
}

TEST(LogFileName, PerSectionAndOnlyWhereItStaysInTheFolder)
{
    EXPECT_EQ(store::LogFileNameOf("S-1-5-21-7-8-9-1001"), "S-1-5-21-7-8-9-1001.log");
    // A leading dot alone is no reason to refuse a name; only "." and ".." as whole names are.
    EXPECT_EQ(store::LogFileNameOf(".Default"), ".Default.log");
    EXPECT_EQ(store::LogFileNameOf("Anne Marie"), "Anne Marie.log");
    // Separators and the colon could lead out of the folder, and a line break or "?" cannot stand
    // in a Windows file name. The answer to each is an empty string, which a caller must test
    // before it builds a path.
    for (const char* bad : {"", ".", "..", "..\\Vardex", "a/b", "C:x", "a\nb", "nul?", "OFFICE\\carol"})
        EXPECT_EQ(store::LogFileNameOf(bad), "") << bad;
}

}  // namespace
