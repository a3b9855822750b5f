// The account calls against Wine's own accounts: the one user of the prefix, named by Windows,
// and more accounts made as profile list entries, which Windows cannot name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/accounts_win32.h"
#include "platform/win32/registry_win32.h"
#include "platform/win32/wide_text.h"
#include "store/identity.h"

namespace {

using platform::RootKey;

const char kNtProfiles[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// Has the form of an ordinary user's SID but belongs to no account, so Windows finds no name for
// it.
const char kGhostSid[] = "S-1-5-21-7-7-7-1234";

std::string UserName()
{
    // 256 characters, the longest user name, plus the terminator.
    wchar_t name[257] = {};
    DWORD size = 257;
    return GetUserNameW(name, &size) ? platform::Narrow(name) : std::string();
}

class Accounts : public ::testing::Test {
protected:
    // Runs even after a failed assertion, so the made-up profile entry does not stay in the
    // registry for later tests and runs.
    void TearDown() override
    {
        const auto reg = platform::NewSystemRegistry();
        reg->SetRootKey(RootKey::LocalMachine);
        reg->DeleteKey(std::string(kNtProfiles) + "\\" + kGhostSid);
    }
};

TEST_F(Accounts, TheProcessRunsAsALogonAccountKnownBySidAndName)
{
    const platform::Account account = platform::ProcessAccount();
    EXPECT_TRUE(store::IsLogonAccountSid(account.sid)) << account.sid;
    ASSERT_FALSE(UserName().empty());
    EXPECT_EQ(account.name, UserName());
    // Both lookups together form a round trip: the SID must lead to the name and the name back to
    // the same SID.
    EXPECT_EQ(platform::AccountNameOfSid(account.sid), account.name);
    EXPECT_EQ(platform::SidOfAccountName(account.name), account.sid);
}

TEST_F(Accounts, UnknownSidsAndNamesAreEmpty)
{
    EXPECT_EQ(platform::AccountNameOfSid(kGhostSid), "");
    EXPECT_EQ(platform::AccountNameOfSid("not a SID"), "");
    EXPECT_EQ(platform::SidOfAccountName("no-such-account-here"), "");
    EXPECT_EQ(platform::SidOfAccountName(""), "");
}

TEST_F(Accounts, TheListHoldsThePrefixsUserAndEveryLogonProfileOnce)
{
    const platform::Account self = platform::ProcessAccount();
    {
        const auto reg = platform::NewSystemRegistry();
        reg->SetRootKey(RootKey::LocalMachine);
        ASSERT_TRUE(reg->OpenKey(std::string(kNtProfiles) + "\\" + kGhostSid, platform::KeyOpening::CreateIfMissing));
        // The SID cannot be resolved, so the expected name "ghost" comes from the last part of
        // this path.
        ASSERT_TRUE(reg->WriteExpandString("ProfileImagePath", "C:\\users\\ghost"));
        reg->CloseKey();
    }
    const std::vector<platform::Account> accounts =
        store::LogonAccounts(platform::NewSystemRegistry, platform::LocalAccounts(), platform::AccountNameOfSid);
    // Accounts come from the local list as well as from the profile entries, so counting shows
    // both that each of the two is present and that it is not listed twice.
    int selfSeen = 0;
    int ghostSeen = 0;
    for (const platform::Account& a : accounts) {
        EXPECT_TRUE(store::IsLogonAccountSid(a.sid)) << a.sid;
        if (a.sid == self.sid) {
            ++selfSeen;
            EXPECT_EQ(a.name, self.name);
        }
        if (a.sid == kGhostSid) {
            ++ghostSeen;
            EXPECT_EQ(a.name, "ghost");
        }
    }
    EXPECT_EQ(selfSeen, 1);
    EXPECT_EQ(ghostSeen, 1);
}

}  // namespace
