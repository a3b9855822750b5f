// The settings store on real files of the Windows file system.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "store/settings_file.h"
#include "tests/support/temp_dir.h"

namespace {

// Drives store::SettingsFile against real files in a temporary directory and checks the bytes,
// attributes and errors it leaves behind. Most tests seed the file with WriteFileBytes, make a
// store over it, read or write settings, then look at the file again without the store's help. The
// fixture's two paths share a base name: file holds the settings, temp is the name a rewrite uses
// for its work copy. Failures are provoked through the file system itself: a missing file or
// directory, a directory that occupies the temporary name, or a handle that denies writing.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class StoreFiles : public ::testing::Test {
protected:
    TempDir dir;
    std::string file = dir.File("Vardex.dat");
    std::string temp = dir.File("Vardex.$$$");
};

TEST_F(StoreFiles, RewritesProtectedFilesAndKeepsTheirAttributes)
{
    // Each attribute alone, then all three together, so that handling one cannot hide the loss of
    // another.
    const DWORD cases[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                           FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
    for (DWORD attributes : cases) {
        SCOPED_TRACE(attributes);
        WriteFileBytes(file, "[Options]\r\nBootKeys=1\r\n");
        ASSERT_TRUE(SetFileAttributesA(file.c_str(), attributes));

        store::SettingsFile store(file, store::Scrambling::Plain);
        store.WriteString("Options", "BootKeys", "0");

        // The mask drops bits the file system sets by itself, such as FILE_ATTRIBUTE_ARCHIVE: a
        // read-only file that reports 0x21 is compared as 1.
        const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        EXPECT_EQ(GetFileAttributesA(file.c_str()) & kept, attributes);
        EXPECT_EQ(ReadFileBytes(file), "[Options]\r\nBootKeys=0\r\n");
        EXPECT_FALSE(Exists(temp));
        // Back to normal before the next round, because Windows can refuse to overwrite a
        // read-only, hidden or system file, and WriteFileBytes does just that at the top of the
        // loop.
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(StoreFiles, MissingFileFailsWithItsNameAndCreatesNothing)
{
    store::SettingsFile store(file, store::Scrambling::Scrambled);
    std::string value;
    std::vector<std::string> list;
    const std::function<void()> operations[] = {
        [&] { store.ReadString("", "HotKey", value); },
        [&] { store.WriteString("", "HotKey", "1"); },
        [&] { store.ReadStrings(".Default", "Text", list); },
        [&] { store.WriteStrings(".Default", "Text", {"a"}); },
    };
    for (const auto& operation : operations) {
        try {
            operation();
            // ADD_FAILURE instead of FAIL, which would return from the test and leave the
            // remaining operations untried.
            ADD_FAILURE() << "no error for a missing file";
        } catch (const platform::FileError& e) {
            // ERROR_FILE_NOT_FOUND: the directory exists, only the file is missing.
            EXPECT_EQ(e.Code(), 2);
            EXPECT_EQ(e.Text(), "File not found");
            EXPECT_EQ(e.FileName(), file);
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos);
        }
        EXPECT_FALSE(Exists(file));
        EXPECT_FALSE(Exists(temp));
    }
}

TEST_F(StoreFiles, FileInMissingDirectoryNamesThePath)
{
    const std::string lost = dir.File("no such dir\\Vardex.dat");
    store::SettingsFile store(lost, store::Scrambling::Plain);
    std::string value;
    try {
        store.ReadString("", "HotKey", value);
        FAIL() << "no error for a missing directory";
    } catch (const platform::FileError& e) {
        // ERROR_PATH_NOT_FOUND, kept apart from the 2 of a file missing in an existing directory.
        EXPECT_EQ(e.Code(), 3);
        EXPECT_EQ(e.Text(), "Path not found");
        EXPECT_EQ(e.FileName(), lost);
    }
}

TEST_F(StoreFiles, TemporaryFileThatCannotBeCreatedLeavesTheFileAlone)
{
    WriteFileBytes(file, "[]\r\nHotKey=1\r\n");
    ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));  // takes the temporary file's name

    store::SettingsFile store(file, store::Scrambling::Plain);
    // Both kinds of write must give up before they touch the settings file; the comparison after
    // them would show damage from either.
    EXPECT_THROW(store.WriteString("", "HotKey", "2"), platform::FileError);
    EXPECT_THROW(store.WriteStrings("", "Text", {"x"}), platform::FileError);
    EXPECT_EQ(ReadFileBytes(file), "[]\r\nHotKey=1\r\n");
    RemoveDirectoryA(temp.c_str());
}

TEST_F(StoreFiles, FailedCopyIsReportedKeepsOldContentAndRemovesTheTemporaryFile)
{
    WriteFileBytes(file, "[]\r\nHotKey=1\r\n");
    // Another program holds the file open for reading only: the copy over it is refused.
    HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // FILE_SHARE_READ still lets the store read the old content, so the write gets as far as
    // copying back before it fails.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    store::SettingsFile store(file, store::Scrambling::Plain);
    try {
        store.WriteString("", "HotKey", "2");
        ADD_FAILURE() << "a refused copy reported nothing";
    } catch (const platform::FileError& e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    CloseHandle(held);

    EXPECT_EQ(ReadFileBytes(file), "[]\r\nHotKey=1\r\n");
    EXPECT_FALSE(Exists(temp));
}

TEST_F(StoreFiles, ScrambledSettingsSurviveRepeatedWrites)
{
    // An empty file is the least the store can start from, since a missing one is an error for
    // writers too.
    WriteFileBytes(file, "");
    store::SettingsFile store(file, store::Scrambling::Scrambled);
    store.WriteString("", "HotKey", "16576");
    store.WriteStrings(".Default", "Text", {"first line of text", "", "second line"});
    store.WriteString(".Default", "TimeOut", "60");
    // Replaces a key after other sections have been added; the later read must give 4161 and not
    // the earlier 16576.
    store.WriteString("", "HotKey", "4161");

    const std::string raw = ReadFileBytes(file);
    EXPECT_EQ(raw.find("HotKey"), std::string::npos);
    EXPECT_EQ(raw.find('\r'), std::string::npos);

    std::string value;
    ASSERT_TRUE(store.ReadString("", "HotKey", value));
    EXPECT_EQ(value, "4161");
    ASSERT_TRUE(store.ReadString(".Default", "TimeOut", value));
    EXPECT_EQ(value, "60");
    std::vector<std::string> list;
    store.ReadStrings(".Default", "Text", list);
    // The empty middle line has to come back as an element of its own; a reader that skipped
    // blanks would return two lines.
    EXPECT_EQ(list, (std::vector<std::string>{"first line of text", "", "second line"}));
    EXPECT_FALSE(Exists(temp));
}

TEST_F(StoreFiles, NameWithoutExtensionGetsTheTemporaryExtensionAppended)
{
    const std::string bare = dir.File("settings");
    WriteFileBytes(bare, "");
    // A directory with a dot must not be mistaken for the extension.
    const std::string dotted = dir.File("v1.2");
    ASSERT_TRUE(CreateDirectoryA(dotted.c_str(), nullptr));
    // The directory occupies the expected temporary name, so the write fails on it only if the
    // store picks exactly settings.$$$.
    ASSERT_TRUE(CreateDirectoryA(dir.File("settings.$$$").c_str(), nullptr));
    EXPECT_THROW(store::SettingsFile(bare, store::Scrambling::Plain).WriteString("", "a", "b"), platform::FileError);

    // The last dot of this path is in v1.2. Cutting there would give v1.$$$, which nothing
    // occupies, and the write would succeed.
    const std::string inner = dotted + "\\settings";
    WriteFileBytes(inner, "");
    ASSERT_TRUE(CreateDirectoryA((inner + ".$$$").c_str(), nullptr));
    EXPECT_THROW(store::SettingsFile(inner, store::Scrambling::Plain).WriteString("", "a", "b"), platform::FileError);
    EXPECT_EQ(ReadFileBytes(inner), "");
}

}  // namespace
