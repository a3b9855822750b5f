// The data folder's access list: what our code asks Windows for, read back as Windows reads
// the string. Wine accepts the list and keeps nothing of it, so the request is what is checked.
#include "platform/win32/secured_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "service/data_folder.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks which accounts the data folder and its private files are opened to. Most tests hand the
// code under test a callback that records the path and security string, and its return value plays
// the success or failure of applying them. EntriesOf then lets Windows parse the recorded string
// and turns each access entry into an Entry, using Is to recognise the accounts. The last test
// passes no callback and so goes through the real application of the list.
struct Entry {
    WELL_KNOWN_SID_TYPE who;
    BYTE type;
    BYTE flags;
    ACCESS_MASK mask;
};

bool Is(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    // The buffer has room for the largest SID, and size goes in as its capacity. If the known SID
    // cannot be made, the answer is simply no match.
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof known;
    return CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}

// The entries of the string's access list, and whether it is protected from the parent's.
std::vector<Entry> EntriesOf(const std::string& sddl, bool& protectedList)
{
    std::vector<Entry> entries;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // EXPECT and not ASSERT, since a fatal assertion can only stand in a function returning void.
    // The check below therefore has to leave by hand, with no entries and protectedList as the
    // caller set it.
    EXPECT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        << sddl;
    if (!descriptor)
        return entries;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    // A protected list takes no inheritable entries from the parent folder.
    protectedList = (control & SE_DACL_PROTECTED) != 0;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    for (DWORD i = 0; present && dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace))
            continue;
        // Allowing and denying entries share this layout of header, mask and SID, so a denying one
        // is read properly too; its type is kept for the caller to check.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = &allowed->SidStart;
        // WinNullSid stands for an account that is none of the three below, which the folder test
        // reports as an entry for someone else.
        Entry entry{WinNullSid, allowed->Header.AceType, allowed->Header.AceFlags, allowed->Mask};
        for (const WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinBuiltinUsersSid}) {
            if (Is(sid, type))
                entry.who = type;
        }
        entries.push_back(entry);
    }
    // The list and its SIDs lie inside the descriptor, so it is freed only after the values have
    // been copied into entries.
    LocalFree(descriptor);
    return entries;
}

TEST(SecuredFolder, SystemAndAdministratorsChangeItUsersOnlyRead)
{
    TempDir temp;
    const std::string folder = temp.File("Vardex");
    // Stays empty if the callback is never called, which the size check below catches before the
    // elements are read.
    std::vector<std::string> asked;
    ASSERT_TRUE(platform::MakeSecuredFolder(folder, service::kDataFolderSecurity,
                                            [&](const std::string& path, const std::string& sddl) {
                                                asked = {path, sddl};
                                                return true;
                                            }));
    EXPECT_NE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    ASSERT_EQ(2u, asked.size());
    EXPECT_EQ(folder, asked[0]);

    bool protectedList = false;
    const std::vector<Entry> entries = EntriesOf(asked[1], protectedList);
    EXPECT_TRUE(protectedList) << "the folder would take the parent's entries too";
    ASSERT_EQ(3u, entries.size()) << asked[1];
    // WRITE_DAC and WRITE_OWNER belong here as well: with either one a user could give himself the
    // remaining rights. FILE_DELETE_CHILD would let him delete files whatever their own lists say.
    const ACCESS_MASK writes = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                               FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
    // Three entries alone could be one account listed twice and another missing; the counts show
    // that each of the three appears exactly once.
    int system = 0, administrators = 0, users = 0;
    for (const Entry& e : entries) {
        EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, e.type);
        // Files made in the folder, and folders, inherit every entry.
        EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                  e.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE | NO_PROPAGATE_INHERIT_ACE));
        switch (e.who) {
        case WinLocalSystemSid:
            ++system;
            EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_ALL_ACCESS), e.mask);
            break;
        case WinBuiltinAdministratorsSid:
            ++administrators;
            EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_ALL_ACCESS), e.mask);
            break;
        case WinBuiltinUsersSid:
            ++users;
            // Users are checked from both sides: not one of the writing bits may be set, and all
            // bits for reading and for passing through the folder must be.
            EXPECT_EQ(0u, e.mask & writes) << std::hex << e.mask;
            EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_GENERIC_READ | FILE_TRAVERSE),
                      e.mask & (FILE_GENERIC_READ | FILE_TRAVERSE))
                << std::hex << e.mask;
            break;
        default: ADD_FAILURE() << "an entry for someone else"; break;
        }
    }
    EXPECT_EQ(1, system);
    EXPECT_EQ(1, administrators);
    EXPECT_EQ(1, users);
}

// The guessing counts: SYSTEM and administrators only, nothing inherited from the folder that
// lets users read.
TEST(SecuredFolder, APrivateFileIsForSystemAndAdministratorsOnly)
{
    std::vector<std::string> asked;
    ASSERT_TRUE(service::SecurePrivateFile("C:\\ProgramData\\Vardex\\Guesses.dat",
                                           [&](const std::string& path, const std::string& sddl) {
                                               asked = {path, sddl};
                                               return true;
                                           }));
    ASSERT_EQ(2u, asked.size());
    EXPECT_EQ("C:\\ProgramData\\Vardex\\Guesses.dat", asked[0]);
    bool protectedList = false;
    const std::vector<Entry> entries = EntriesOf(asked[1], protectedList);
    EXPECT_TRUE(protectedList) << "the file would take the folder's entries, users' reading too";
    ASSERT_EQ(2u, entries.size()) << asked[1];
    // The order counts here, unlike in the folder test: SYSTEM comes first in the string, then the
    // administrators.
    EXPECT_EQ(WinLocalSystemSid, entries[0].who);
    EXPECT_EQ(WinBuiltinAdministratorsSid, entries[1].who);
    for (const Entry& e : entries) {
        EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, e.type);
        EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_ALL_ACCESS), e.mask);
    }
    // When the callback refuses, the caller is told so by a false result.
    EXPECT_FALSE(service::SecurePrivateFile("x", [](const std::string&, const std::string&) { return false; }));
}

// The service's start: the folder gets its list, and the settings file (copied from beside
// the program) the private one, so that no user reads its password hashes.
TEST(SecuredFolder, TheServicesStartKeepsTheSettingsFileFromUsers)
{
    TempDir program;
    // This is the service's real data directory, not a temporary one, so the test clears its
    // settings file there before and after. The path ends in a backslash, as the file name is
    // appended directly.
    const std::string dataDirectory = service::DataDirectory();
    ASSERT_FALSE(dataDirectory.empty());
    const std::string settings = dataDirectory + "Vardex.dat";
    // A file left by an earlier run would make the existence check further down prove nothing.
    DeleteFileA(settings.c_str());
    {
        FILE* f = std::fopen(program.File("Vardex.dat").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("[]\r\n", f);
        // Closed before the service's preparation, so that the contents are on disk and the file
        // is free to be copied.
        std::fclose(f);
    }
    std::vector<std::vector<std::string>> asked;
    // Only the applying of the lists is replaced by a recorder; examining the folder is done by
    // the service's own function.
    const service::PreparedFolder prepared =
        service::PrepareDataFolder(program.Path() + "\\", dataDirectory, service::ExamineFolder,
                                   [&](const std::string& path, const std::string& sddl) {
                                       asked.push_back({path, sddl});
                                       return true;
                                   });
    ASSERT_TRUE(prepared.secured);
    EXPECT_NE(GetFileAttributesA(settings.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(settings.c_str());
    // Exactly two requests, the folder first and then the file. The folder is named without its
    // final backslash: "C:\Data\" is asked for as "C:\Data".
    const std::vector<std::vector<std::string>> expected = {{dataDirectory.substr(0, dataDirectory.size() - 1),
                                                             service::kDataFolderSecurity},
                                                            {settings, service::kPrivateFileSecurity}};
    EXPECT_EQ(expected, asked);
}

TEST(SecuredFolder, AFolderThatWasThereGetsTheListTooAndAFailureIsTold)
{
    TempDir temp;
    const std::string folder = temp.File("made before");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    int applied = 0;
    EXPECT_FALSE(
        platform::MakeSecuredFolder(folder, service::kDataFolderSecurity, [&](const std::string&, const std::string&) {
            ++applied;
            return false;
        }));
    // The list was tried once on the existing folder, and the callback's refusal became the
    // function's result.
    EXPECT_EQ(1, applied);
    // A folder that cannot be made is not given a list.
    EXPECT_FALSE(platform::MakeSecuredFolder(temp.File("missing\\inner"), service::kDataFolderSecurity,
                                             [&](const std::string&, const std::string&) {
                                                 // Its parent "missing" does not exist. The callback
                                                 // would report success, so the false result can only
                                                 // come from the failed creation.
                                                 ++applied;
                                                 return true;
                                             }));
    EXPECT_EQ(1, applied);
}

TEST(SecuredFolder, WindowsTakesTheList)
{
    TempDir temp;
    // Without a callback the default one applies the list, so Windows itself must accept the
    // string.
    EXPECT_TRUE(platform::MakeSecuredFolder(temp.File("real"), service::kDataFolderSecurity));
    // A string without an access list would leave the folder open: refused, not applied.
    EXPECT_FALSE(platform::ApplyFolderSecurity(temp.File("real"), "O:SY"));
}

}  // namespace
