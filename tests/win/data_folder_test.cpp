// The service's start with a data folder that was there before it: its own is kept, one that
// is a link or was made by someone else goes aside and a fresh one is made. Wine 8 makes no
// junctions or symbolic links (FSCTL_SET_REPARSE_POINT fails, CreateSymbolicLink makes
// nothing) and keeps every file's owner as its one user, so the facts of such folders come
// through the examiner's seam, over real folders and files.
#include "service/data_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/linkless_files.h"
#include "tests/support/temp_dir.h"

namespace {

using service::FolderOwner;
using service::FolderVerdict;

bool IsFolder(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The folders beside `folder` whose name starts with its name and ".old-".
std::vector<std::string> AsideFolders(const std::string& folder)
{
    std::vector<std::string> found;
    WIN32_FIND_DATAA data{};
    HANDLE search = FindFirstFileA((folder + ".old-*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do
        found.push_back(folder.substr(0, folder.find_last_of('\\') + 1) + data.cFileName);
    while (FindNextFileA(search, &data));
    FindClose(search);
    return found;
}

struct FolderTest : ::testing::Test {
    TempDir temp;
    std::string program = temp.File("program") + "\\";
    std::string folder = temp.File("Vardex");
    std::string data = folder + "\\";
    std::vector<std::string> applied;

    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryA(program.c_str(), nullptr));
        WriteFileBytes(program + "Vardex.dat", "shipped settings");
    }
    service::PreparedFolder Prepare(const service::FolderExaminer& examine)
    {
        return service::PrepareDataFolder(program, data, examine,
                                          [&](const std::string& path, const std::string& sddl) {
                                              applied.push_back(path);
                                              applied.push_back(sddl);
                                              return true;
                                          });
    }
};

struct Case {
    const char* name;
    service::FolderFacts facts;  // what the examiner reports for the folder that is there
    bool setAside;
};
const Case kCases[] = {
    {"MadeByAUserInAdvance", {true, true, false, FolderOwner::Other}, true},
    {"AJunction", {true, true, true, FolderOwner::Administrators}, true},
    {"OwnerUnreadable", {true, true, false, FolderOwner::Unknown}, true},
    {"TheServicesOwnFromSystem", {true, true, false, FolderOwner::System}, false},
    {"TheServicesOwnFromAdministrators", {true, true, false, FolderOwner::Administrators}, false},
};

class ExistingFolderTest : public FolderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ExistingFolderTest, KeptOrSetAsideAndMadeAfresh)
{
    const Case& c = GetParam();
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    WriteFileBytes(data + "Vardex.dat", "planted settings");
    std::vector<std::string> examined;
    const service::PreparedFolder prepared = Prepare([&](const std::string& path) {
        examined.push_back(path);
        return c.facts;
    });

    EXPECT_EQ(examined, std::vector<std::string>{folder});
    EXPECT_TRUE(prepared.secured);
    EXPECT_TRUE(IsFolder(folder));
    // The folder's list, then the settings file's own, which keeps its hashes from users.
    EXPECT_EQ(applied, (std::vector<std::string>{folder, service::kDataFolderSecurity, data + "Vardex.dat",
                                                 service::kPrivateFileSecurity}));
    EXPECT_EQ(prepared.setAside, c.setAside);
    const std::vector<std::string> aside = AsideFolders(folder);
    if (c.setAside) {
        EXPECT_FALSE(prepared.reason.empty());
        ASSERT_EQ(aside, std::vector<std::string>{prepared.asideTo});
        // What was there is kept aside untouched, for an administrator to look at.
        EXPECT_EQ(ReadFileBytes(prepared.asideTo + "\\Vardex.dat"), "planted settings");
        EXPECT_EQ(ReadFileBytes(data + "Vardex.dat"), "shipped settings");
    } else {
        EXPECT_TRUE(aside.empty());
        EXPECT_EQ(ReadFileBytes(data + "Vardex.dat"), "planted settings");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExistingFolderTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A plain file where the folder should be goes aside as well, through the real examiner.
TEST_F(FolderTest, AFileInThePlaceOfTheFolderGoesAside)
{
    WriteFileBytes(folder, "not a folder");
    const service::PreparedFolder prepared = Prepare(service::ExamineFolder);
    EXPECT_TRUE(prepared.setAside);
    ASSERT_FALSE(prepared.asideTo.empty());
    EXPECT_EQ(ReadFileBytes(prepared.asideTo), "not a folder");
    EXPECT_TRUE(IsFolder(folder));
    EXPECT_EQ(ReadFileBytes(data + "Vardex.dat"), "shipped settings");
}

// The real examiner: nothing there is made; a folder the service's own account made is kept.
TEST_F(FolderTest, TheRealExaminerKeepsTheServicesOwnFolder)
{
    service::FolderFacts none = service::ExamineFolder(folder);
    EXPECT_FALSE(none.exists);
    EXPECT_FALSE(Prepare(service::ExamineFolder).setAside);

    const service::FolderFacts made = service::ExamineFolder(folder);
    EXPECT_TRUE(made.exists);
    EXPECT_TRUE(made.directory);
    EXPECT_FALSE(made.reparsePoint);
    EXPECT_EQ(made.owner, FolderOwner::System) << "made by the account the service runs as";
    EXPECT_FALSE(Prepare(service::ExamineFolder).setAside);
    EXPECT_TRUE(AsideFolders(folder).empty());
}

// The service's writes: a whole file replaced (shorter than before), a line added, a copy, and
// a path that is no file refused.
TEST_F(FolderTest, LinklessFilesWriteInPlaceAndRefuseWhatIsNoFile)
{
    platform::FileSystem& files = platform::LinklessFiles();
    const std::string file = temp.File("state.txt");
    files.WriteAll(file, "a long first content");
    files.WriteAll(file, "short");
    EXPECT_EQ(files.ReadAll(file), "short");
    files.AppendText(file, "+line\r\n");
    EXPECT_EQ(ReadFileBytes(file), "short+line\r\n");
    EXPECT_EQ(files.CopyOver(file, temp.File("copy.txt")), 0);
    EXPECT_EQ(ReadFileBytes(temp.File("copy.txt")), "short+line\r\n");
    EXPECT_NE(files.CopyOver(temp.File("missing.txt"), temp.File("copy.txt")), 0);
    EXPECT_EQ(ReadFileBytes(temp.File("copy.txt")), "short+line\r\n");
    EXPECT_THROW(files.WriteAll(program.substr(0, program.size() - 1), "x"), platform::FileError);
    EXPECT_TRUE(files.Delete(file));
    EXPECT_EQ(files.GetAttributes(file), platform::kInvalidAttributes);
}

}  // namespace
