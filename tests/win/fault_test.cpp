// Saves and log writes that fail on real files under Wine: the old settings file stays whole,
// the error names the file at fault, and a lock goes on when its log cannot be written.
// The full and the read-only file system are small tmpfs mounts that CTest's fixture
// (fault_mounts.sh) makes; without them those cases skip.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/access_log.h"
#include "config/settings_model.h"
#include "store/line_codec.h"
#include "store/settings_file.h"
#include "tests/support/temp_dir.h"
#include "tests/win/lock_session.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Scrambled(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        store::AppendLine(out, line, store::Scrambling::Scrambled);
    return out;
}

const std::string kOldSettings = Scrambled(
    {"[]", "HotKey=16576", "[alice]", "ProfileName=alice", "LockPwd=pw", "TimeOut=60", "LogFile=1", "StartUp=0"});

// ---- The fixture's mounts, seen from Linux through the Z: drive ------------------------

struct Mount {
    std::string windowsDir;  // empty: not mounted
    bool readOnly = false;
};

// A tmpfs at <VARDEX_FAULT_MOUNTS>/<name>, as /proc/self/mounts lists it.
Mount FaultMount(const std::string& name, std::string& why)
{
    const char* root = std::getenv("VARDEX_FAULT_MOUNTS");
    if (!root || !*root) {
        why = "VARDEX_FAULT_MOUNTS is not set: run through ctest, whose fixture mounts the file systems";
        return {};
    }
    const std::string linuxDir = std::string(root) + "/" + name;
    std::string text;
    HANDLE file = CreateFileA("Z:\\proc\\self\\mounts", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        CloseHandle(file);
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string device, dir, type, options;
        fields >> device >> dir >> type >> options;
        if (dir != linuxDir || type != "tmpfs")
            continue;
        Mount mount;
        mount.windowsDir = "Z:" + linuxDir;
        for (char& c : mount.windowsDir)
            if (c == '/')
                c = '\\';
        mount.readOnly = options.rfind("ro,", 0) == 0 || options == "ro";
        return mount;
    }
    why = "no tmpfs mounted at " + linuxDir + " (mounting needs root with CAP_SYS_ADMIN)";
    return {};
}

// ---- Settings saves ---------------------------------------------------------------------

class SaveFault : public ::testing::Test {
protected:
    // The settings file in this directory, loaded and then edited, not yet saved.
    void LoadFrom(const std::string& directory)
    {
        file = directory + "\\Vardex.dat";
        temp = directory + "\\Vardex.$$$";
        env.settingsFileName = file;
        env.bootFileName = directory + "\\msdos.sys";  // none: c:\msdos.sys stays out of it
        env.currentProfile = "alice";
        env.currentUserName = "alice";
        env.passwordIterations = 1000;
        model.emplace(env, lockState);
        model->ReloadSettings();
        model->Record().timeOutText = "30";
        model->MarkModified();
        old = ReadFileBytes(file);
        ASSERT_FALSE(old.empty());
    }

    // Saves; the error it raised, if any.
    std::optional<platform::FileError> Save()
    {
        try {
            model->SaveSettings();
        } catch (const platform::FileError& e) {
            return e;
        }
        return std::nullopt;
    }

    // The old file whole, no temporary file left, the edit still unsaved.
    void ExpectNothingChanged()
    {
        EXPECT_EQ(ReadFileBytes(file), old) << "the old file was touched";
        EXPECT_FALSE(Exists(temp)) << "the temporary file was left behind";
        EXPECT_TRUE(model->Record().modified) << "a failed save counts as saved";
    }

    static void ExpectNames(const platform::FileError& e, const std::string& path)
    {
        EXPECT_EQ(e.FileName(), path);
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }

    config::SettingsEnvironment env;
    lock::LockState lockState;
    std::optional<config::SettingsModel> model;
    std::string file, temp, old;
};

TEST_F(SaveFault, OnAFullFileSystemTheSaveReportsDiskFull)
{
    std::string why;
    const Mount mount = FaultMount("full", why);
    if (mount.windowsDir.empty())
        GTEST_SKIP() << why;
    const std::string filler = mount.windowsDir + "\\filler";
    DeleteFileA(filler.c_str());
    WriteFileBytes(mount.windowsDir + "\\Vardex.dat", kOldSettings);
    LoadFrom(mount.windowsDir);

    HANDLE fill = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(fill, INVALID_HANDLE_VALUE);
    const std::string block(4096, 'x');
    DWORD written = 0;
    for (int i = 0;
         i < 64 && WriteFile(fill, block.data(), DWORD(block.size()), &written, nullptr) && written == block.size();
         ++i) {
    }
    while (WriteFile(fill, "x", 1, &written, nullptr) && written == 1) {
    }
    const DWORD fillError = GetLastError();
    CloseHandle(fill);
    ASSERT_EQ(fillError, DWORD{ERROR_DISK_FULL}) << "the file system did not fill up";

    const auto error = Save();
    DeleteFileA(filler.c_str());
    ASSERT_TRUE(error) << "a save on a full disk reported nothing";
    EXPECT_EQ(error->Code(), 101);
    ExpectNames(*error, temp);
    ExpectNothingChanged();
    DeleteFileA(file.c_str());
}

TEST_F(SaveFault, OnAReadOnlyFileSystemTheSaveReportsTheFileItCouldNotWrite)
{
    std::string why;
    const Mount mount = FaultMount("readonly", why);
    if (mount.windowsDir.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(mount.readOnly) << mount.windowsDir << " is writable";
    LoadFrom(mount.windowsDir);

    const auto error = Save();
    ASSERT_TRUE(error) << "a save on a read-only file system reported nothing";
    ExpectNames(*error, temp);
    ExpectNothingChanged();
}

// Faults any Windows directory can have. Root under Wine writes into read-only directories
// and files, so these are what refuses the save here as on Windows.
struct LocalFault {
    const char* what;
    // Sets the fault up; what it returns takes it away again.
    std::function<std::function<void()>(const std::string& file, const std::string& temp)> make;
    bool namesTemp;  // the error names the temporary file, else the settings file
};

std::function<void()> Hold(const std::string& path, DWORD share)
{
    HANDLE held =
        CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE);
    return [held] { CloseHandle(held); };
}

TEST_F(SaveFault, AFileThatCannotBeWrittenOrReplacedLeavesTheOldFileWhole)
{
    const LocalFault faults[] = {
        {"the temporary file's name taken by a directory",
         [](const std::string&, const std::string& temp) -> std::function<void()> {
             EXPECT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
             return [temp] { RemoveDirectoryA(temp.c_str()); };
         },
         true},
        {"the settings file held by another program without sharing",
         [](const std::string& file, const std::string&) { return Hold(file, 0); }, false},
        {"the settings file held by another program that shares reading only",
         [](const std::string& file, const std::string&) { return Hold(file, FILE_SHARE_READ); }, false},
    };
    for (const LocalFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        TempDir dir;
        WriteFileBytes(dir.File("Vardex.dat"), kOldSettings);
        LoadFrom(dir.Path());
        const std::function<void()> undo = fault.make(file, temp);
        const auto error = Save();
        // The temporary file's directory is the fault itself: it is looked at once it is gone.
        undo();
        ASSERT_TRUE(error) << "nothing reported";
        ExpectNames(*error, fault.namesTemp ? temp : file);
        EXPECT_EQ(ReadFileBytes(file), old) << "the old file was touched";
        EXPECT_FALSE(Exists(temp)) << "the temporary file was left behind";
        EXPECT_TRUE(model->Record().modified) << "the failed save counts as done";
    }
}

// ---- The access log during a lock -------------------------------------------------------

class LogFault : public LockSession {
protected:
    LogFault()
    {
        record.logFile = true;
        env.logFileName = logFile;
        env.messageBox = [](const std::string& text, const std::string& caption, unsigned flags) {
            return ui::App().MessageBox(text, caption, flags);
        };
    }

    TempDir dir;
    const std::string logFile = dir.File("alice.log");
    config::Settings record;
    config::AccessLogEnvironment env;
};

TEST_F(LogFault, ALogThatCannotBeWrittenIsReportedAndTheLockGoesOn)
{
    // The read-only attribute would not do: Wine run as root writes through it.
    WriteFileBytes(logFile, "old\r\n");
    const HANDLE held =
        CreateFileA(logFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    config::AccessLog log(record, env);
    bool stillLocked = false;
    const bool finished = Lock({Locked, Type("wrong"), FieldReads("wrong"), Press(VK_RETURN),
                                [this] { return reports.size() == 1; }, Locked,
                                [&] {
                                    stillLocked = LockForm().Result() == lock::LockResult::None;
                                    return true;
                                },
                                Press(VK_ESCAPE), FieldReads(""), Type("pw"), FieldReads("pw"), ClickUnLock()},
                               "pw", [&log](const std::string& line) { log.WriteLogLine(line); });
    CloseHandle(held);

    EXPECT_TRUE(finished);
    EXPECT_TRUE(stillLocked) << "the failed write of \"Access Denied\" ended the lock";
    EXPECT_EQ(FindLockScreen(), nullptr) << "the right password did not unlock";
    EXPECT_EQ(ReadFileBytes(logFile), "old\r\n");
    const std::string expected = "File is in use by another process: \"" + logFile + "\"";
    EXPECT_EQ(reports, (std::vector<std::string>{expected, expected}));
}

}  // namespace
