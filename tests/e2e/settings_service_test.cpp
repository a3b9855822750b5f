// The settings and the access logs written by the Vardex service over its settings pipe, with
// the real vardex.exe the service starts. The service is its test build: Wine has one user,
// so a file beside the service names the peer whose rules apply ("test-peer.txt").
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "common/names.h"
#include "service/client/settings_client.h"
#include "service/data_folder.h"
#include "service/program/pipe_server.h"
#include "service/protocol.h"
#include "service/settings_rules.h"
#include "store/line_codec.h"
#include "tests/e2e/remote_memory.h"
#include "tests/e2e/vardex_driver.h"
#include "tests/support/memory_files.h"

namespace {

using namespace e2e;

constexpr int kLogFileTab = 2;

class SettingsServiceTest : public VardexTest {
protected:
    void SetUp() override
    {
        VardexTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        data_ = service::DataDirectory();
        ASSERT_FALSE(data_.empty());
        EmptyFolder(data_);
        ASSERT_TRUE(
            CopyFileA(WindowsPath(VARDEX_SERVICE_TEST_PATH).c_str(), dir_.File("VardexService.exe").c_str(), FALSE));
    }

    // Registered and started as the setup program does; vardex.exe is the service's to start.
    void RunService()
    {
        ASSERT_TRUE(service_.Start(dir_.File("VardexService.exe")));
        ASSERT_TRUE(WaitFor([&] { return (vardex_.id = RunningVardex()) != 0; })) << "no vardex.exe started";
    }

    void TearDown() override
    {
        service_.Remove();
        for (DWORD process = RunningVardex(); process != 0; process = RunningVardex())
            Kill(process);
        EmptyFolder(data_);
        VardexTest::TearDown();
    }

    // The user at the other end of the settings pipe, as the test build of the service sees it.
    void PeerIs(const std::string& user, const std::string& profile, bool administrator)
    {
        WriteFileBytes(dir_.File("test-peer.txt"), user + "\r\n" + profile + "\r\n" + (administrator ? "1" : "0"));
    }

    std::string DataValue(const std::string& section, const std::string& key) const
    {
        std::string value;
        store::SettingsFile(data_ + "Vardex.dat", store::Scrambling::Scrambled).ReadString(section, key, value);
        return value;
    }

    // The window of the copy the service started, shown as the user shows it.
    HWND Shown()
    {
        HWND main = WaitMainWindow(vardex_);
        if (!main)
            return nullptr;
        const Started show = SendShow();
        EXPECT_EQ(ExitCodeOf(show), 0u);
        EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }));
        return main;
    }

    // The General tab's time-out, typed and left as a user does.
    static void TypeTimeOut(HWND main, const std::string& from, const std::string& to)
    {
        HWND timeOut = ChildWithText(main, "Edit", from);
        HWND elsewhere = ChildWithText(main, "Button", "Shut Down in Vardex Screen");
        ASSERT_NE(timeOut, nullptr);
        ASSERT_NE(elsewhere, nullptr);
        ClickAt(timeOut, POINT{4, 4});
        PostMessageA(timeOut, EM_SETSEL, 0, -1);
        Type(timeOut, to);
        ASSERT_TRUE(WaitFor([&] { return TextOf(timeOut) == to; })) << TextOf(timeOut);
        ClickAt(elsewhere, POINT{4, 4});
    }

    static void PressF2(HWND main)
    {
        SetForegroundWindow(main);
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }));
        PressKey(VK_F2);
    }

    std::string data_;
    Started vardex_;
    RegisteredService service_;
};

TEST_F(SettingsServiceTest, TheServiceMakesTheDataFolderAndASaveReachesItThroughThePipe)
{
    const std::string installed = ReadFileBytes(SettingsPath());
    RunService();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ReadFileBytes(data_ + "Vardex.dat"), installed) << "the first settings come from the program's folder";

    HWND main = Shown();
    ASSERT_NE(main, nullptr);
    TypeTimeOut(main, "15", "300");
    HWND status = ChildOfClass(main, STATUSCLASSNAMEA);
    ASSERT_TRUE(WaitFor([&] { return PanelText(status, 1) == "Yes"; }));
    PressF2(main);
    ASSERT_TRUE(WaitFor([&] { return PanelText(status, 1) == "No"; }));
    EXPECT_EQ(DataValue(profile_, "TimeOut"), "300");
    EXPECT_EQ(ReadFileBytes(SettingsPath()), installed) << "the program's folder is not written";
    EXPECT_FALSE(FileExists(data_ + "Vardex.$$$"));
}

// The program gets its settings from the service without the password hashes; a save of
// another option leaves the hash in the file as it was, and the "Show" prompt still opens with
// the password (the service checks it).
TEST_F(SettingsServiceTest, TheProgramGetsNoHashAndASaveKeepsIt)
{
    SetPassword("sesame");
    PeerIs("someone", profile_, false);
    RunService();
    ASSERT_FALSE(HasFatalFailure());
    const std::string hash = DataValue(profile_, "LockPwd");
    ASSERT_TRUE(store::IsHashForm(hash));

    // What every copy of vardex.exe is handed, asked as it asks.
    service::Answer answer;
    ASSERT_TRUE(service::ParseAnswer(
        service::SendSettingsRequest(service::FormatRequest({service::RequestKind::Read, "", ""})), answer));
    ASSERT_EQ(answer.kind, service::Answer::Kind::Done);
    for (const std::string& line : store::DecodeLines(answer.body, store::Scrambling::Scrambled))
        EXPECT_EQ(line.find(hash), std::string::npos) << line;
    test_support::MemoryFiles given;
    given.Put("Vardex.dat", answer.body);
    std::string value;
    store::SettingsFile("Vardex.dat", store::Scrambling::Scrambled, given).ReadString(profile_, "LockPwd", value);
    EXPECT_EQ(value, service::kHiddenPassword);

    HWND main = WaitMainWindow(vardex_);
    ASSERT_NE(main, nullptr);
    const Started show = SendShow();
    AnswerPrompt(vardex_, main, "sesame");
    EXPECT_EQ(ExitCodeOf(show), 0u);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }));
    // The right password, cheaper than today's cost, was hashed anew by the service.
    ASSERT_TRUE(WaitFor([&] { return DataValue(profile_, "LockPwd") != hash; }));
    const std::string upgraded = DataValue(profile_, "LockPwd");
    EXPECT_TRUE(store::VerifyPassword(upgraded, "sesame"));
    TypeTimeOut(main, "15", "300");
    HWND status = ChildOfClass(main, STATUSCLASSNAMEA);
    ASSERT_TRUE(WaitFor([&] { return PanelText(status, 1) == "Yes"; }));
    PressF2(main);
    ASSERT_TRUE(WaitFor([&] { return PanelText(status, 1) == "No"; }));
    EXPECT_EQ(DataValue(profile_, "TimeOut"), "300");
    EXPECT_EQ(DataValue(profile_, "LockPwd"), upgraded) << "the save changed the hash it was never given";
}

TEST_F(SettingsServiceTest, ARefusedSaveIsShownWithWhatWasRefusedAndTheEditsStay)
{
    // Windows says the user at the pipe is mallory, whose profile is not the one the window
    // saves to; the administrator is carol.
    Store().WriteString("", "Admin", "carol");
    PeerIs("mallory", "mallory", false);
    RunService();
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = ReadFileBytes(data_ + "Vardex.dat");

    HWND main = Shown();
    ASSERT_NE(main, nullptr);
    TypeTimeOut(main, "15", "300");
    HWND status = ChildOfClass(main, STATUSCLASSNAMEA);
    ASSERT_TRUE(WaitFor([&] { return PanelText(status, 1) == "Yes"; }));
    PressF2(main);
    HWND box = WaitBox(vardex_, kTitle);
    ASSERT_NE(box, nullptr) << "no message";
    const std::string text = BoxText(box);
    EXPECT_NE(text.find("[" + profile_ + "] TimeOut"), std::string::npos) << text;
    EXPECT_NE(text.find("Nothing was saved."), std::string::npos) << text;
    Click(ChildWithText(box, "Button", "OK"));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));

    EXPECT_EQ(ReadFileBytes(data_ + "Vardex.dat"), before);
    EXPECT_EQ(PanelText(status, 1), "Yes") << "the edits are still unsaved";
    EXPECT_NE(ChildWithText(main, "Edit", "300"), nullptr) << "the time-out field lost the edit";

    // The same save by the profile's own user goes through.
    PeerIs("mallory", profile_, false);
    PressF2(main);
    ASSERT_TRUE(WaitFor([&] { return PanelText(status, 1) == "No"; }));
    EXPECT_EQ(DataValue(profile_, "TimeOut"), "300");
    EXPECT_EQ(DataValue("", "Admin"), "carol");
}

// The lock screen's tries are checked by the service for the session's account: it writes
// their log lines (whoever the settings pipe's peer is) and upgrades the password on the right
// one.
TEST_F(SettingsServiceTest, ALockScreenTryIsLoggedByTheServiceAndTheRightOneUpgradesThePassword)
{
    SetOption("LogFile", "1");
    SetPassword("letmein");  // hashed cheaper than the program asks: upgraded at the unlock
    const std::string weak = [&] {
        std::string value;
        Store().ReadString(profile_, "LockPwd", value);
        return value;
    }();
    // A peer of another profile on the settings pipe changes nothing: the session pipe is the
    // account's own.
    PeerIs("someone", "someone", false);
    RunService();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(WaitMainWindow(vardex_), nullptr);

    PressHotKey();
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(vardex_, &screen));
    TypeOnLockScreen(screen, "guessing", Submit::UnLockButton);
    const std::string log = data_ + profile_ + ".log";
    ASSERT_TRUE(WaitFor([&] { return SplitLines(ReadFileBytes(log)).size() == 1; }));
    EXPECT_NE(ReadFileBytes(log).find("Access Denied"), std::string::npos);
    EXPECT_FALSE(FileExists(data_ + "someone.log"));
    EXPECT_FALSE(FileExists(LogFile())) << "the program wrote a log itself";

    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return TextOf(ChildOfClass(screen, "Edit")).empty(); }));
    TypeOnLockScreen(screen, "letmein", Submit::UnLockButton);
    ASSERT_TRUE(WaitUnlocked(vardex_));
    ASSERT_TRUE(WaitFor([&] { return SplitLines(ReadFileBytes(log)).size() == 2; }));
    EXPECT_NE(SplitLines(ReadFileBytes(log)).back().find("Access Permitted"), std::string::npos);

    // The service hashed the typed password at the full cost; the program's folder is untouched.
    ASSERT_TRUE(WaitFor([&] { return DataValue(profile_, "LockPwd") != weak; }));
    const std::string upgraded = DataValue(profile_, "LockPwd");
    EXPECT_TRUE(store::VerifyPassword(upgraded, "letmein"));
    EXPECT_FALSE(store::NeedsRehash(upgraded));
    std::string programCopy;
    Store().ReadString(profile_, "LockPwd", programCopy);
    EXPECT_EQ(programCopy, weak);
}

TEST_F(SettingsServiceTest, ClearLogFileOfAnotherUsersLogIsRefusedAndItStays)
{
    Store().WriteString("", "Admin", "carol");
    PeerIs("mallory", "mallory", false);
    RunService();
    ASSERT_FALSE(HasFatalFailure());
    const std::string logged = "24/12/2001 23:59:59 Access Denied\r\n";
    WriteFileBytes(data_ + profile_ + ".log", logged);

    HWND main = Shown();
    ASSERT_NE(main, nullptr);
    ClickTab(main, kLogFileTab);
    HWND logEdit = ChildOfClass(main, "Edit", ES_MULTILINE | ES_READONLY);
    ASSERT_NE(logEdit, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(logEdit) && !TextOf(logEdit).empty(); }));
    Click(ChildWithText(main, "Button", "Clear"));
    HWND confirm = WaitBox(vardex_, "Confirmation");
    ASSERT_NE(confirm, nullptr);
    Click(GetDlgItem(confirm, IDOK));
    HWND box = WaitBox(vardex_, kTitle);
    ASSERT_NE(box, nullptr) << "the refusal was not shown";
    EXPECT_NE(BoxText(box).find(profile_ + ".log"), std::string::npos) << BoxText(box);
    Click(ChildWithText(box, "Button", "OK"));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    EXPECT_EQ(ReadFileBytes(data_ + profile_ + ".log"), logged);
    EXPECT_FALSE(TextOf(logEdit).empty());
}

// The scripted commands where the service is installed: every change goes over the settings
// pipe and under its rules, the file is never written by the command, and an export gives the
// hashes to the administrator alone.
TEST_F(SettingsServiceTest, ScriptedCommandsGoThroughTheServiceAndItsRules)
{
    SetPassword("sesame");
    Store().WriteString("", "Admin", "carol");
    PeerIs("mallory", profile_, false);
    RunService();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(WaitMainWindow(vardex_), nullptr);
    const std::string hash = DataValue(profile_, "LockPwd");
    const std::string programCopy = ReadFileBytes(SettingsPath());

    // The user's own option goes through; the machine's hot key is the administrator's.
    const CommandRun own = RunCommand("/set " + profile_ + " TimeOut 300");
    EXPECT_EQ(own.exitCode, 0u) << own.err;
    EXPECT_EQ(DataValue(profile_, "TimeOut"), "300");
    const std::string before = ReadFileBytes(data_ + "Vardex.dat");
    const CommandRun hotKey = RunCommand("/set [] HotKey 192");
    EXPECT_EQ(hotKey.exitCode, 3u);
    EXPECT_EQ(hotKey.err, "vardex.exe: refused, nothing changed: only the administrator may change [] HotKey\r\n");
    WriteFileBytes(dir_.File("in.ini"), "[" + profile_ + "]\r\nTimeOut=600\r\n[.Default]\r\nTimeOut=600\r\n");
    const CommandRun mixed = RunCommand("/import in.ini");
    EXPECT_EQ(mixed.exitCode, 3u);
    EXPECT_NE(mixed.err.find("[.Default] TimeOut"), std::string::npos) << mixed.err;
    const std::string plain = "plain-sesame-42";
    WriteFileBytes(dir_.File("in.ini"), "[" + profile_ + "]\r\nLockPwd=" + plain + "\r\n");
    const CommandRun password = RunCommand("/import in.ini");
    EXPECT_EQ(password.exitCode, 3u);
    EXPECT_EQ(password.err.find(plain), std::string::npos) << password.err;
    EXPECT_EQ(ReadFileBytes(data_ + "Vardex.dat"), before) << "a refused change wrote the file";
    for (const std::string& folder : {data_, dir_.File("")}) {
        WIN32_FIND_DATAA found{};
        HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::string(found.cFileName) != "in.ini") {
                EXPECT_EQ(ReadFileBytes(folder + found.cFileName).find(plain), std::string::npos) << found.cFileName;
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }

    // Only the stand-in for the user; the administrator's export carries the hash, and reads
    // back in unchanged.
    const CommandRun users = RunCommand("/export -");
    ASSERT_EQ(users.exitCode, 0u) << users.err;
    EXPECT_NE(users.out.find("LockPwd=" + std::string(service::kHiddenPassword) + "\r\n"), std::string::npos)
        << users.out;
    EXPECT_EQ(users.out.find(hash), std::string::npos);
    PeerIs("carol", "carol", false);
    ASSERT_EQ(RunCommand("/export out.ini").exitCode, 0u);
    const std::string exported = ReadFileBytes(dir_.File("out.ini"));
    EXPECT_NE(exported.find("LockPwd=" + hash + "\r\n"), std::string::npos) << exported;
    EXPECT_EQ(RunCommand("/import out.ini").exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(data_ + "Vardex.dat"), before);
    ASSERT_EQ(RunCommand("/export again.ini").exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(dir_.File("again.ini")), exported);

    // What the service knows of this session's copy.
    const CommandRun status = RunCommand("/status");
    EXPECT_EQ(status.exitCode, 0u);
    EXPECT_EQ(status.out, "lock: unlocked\r\nprofile: " + userName_ + ", " + profile_ +
                              "\r\nhours left: none\r\nservice: running\r\n");
    EXPECT_EQ(ReadFileBytes(SettingsPath()), programCopy) << "the program's folder was written";
    PressHotKey();
    ASSERT_TRUE(WaitLocked(vardex_));
    EXPECT_TRUE(WaitFor([&] { return RunCommand("/status").out.rfind("lock: locked\r\n", 0) == 0; }));
}

// Clients of the settings pipe that connect and send nothing, from one process as a program of
// the user would: a thread keeps up to `held` of them open, a new one every few ms, the oldest
// closed to make room.
class SilentClients {
public:
    explicit SilentClients(std::size_t held) : thread_([this, held] { Run(held); }) {}
    ~SilentClients()
    {
        stop_ = true;
        thread_.join();
    }

    std::size_t Opened() const { return opened_; }

private:
    void Run(std::size_t held)
    {
        std::deque<HANDLE> open;
        while (!stop_) {
            const HANDLE pipe = CreateFileA(names::kSettingsPipe, GENERIC_READ | FILE_WRITE_DATA, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
            if (pipe != INVALID_HANDLE_VALUE) {
                open.push_back(pipe);
                ++opened_;
            }
            if (open.size() > held) {
                CloseHandle(open.front());
                open.pop_front();
            }
            Sleep(pipe != INVALID_HANDLE_VALUE ? 2 : 20);
        }
        for (HANDLE pipe : open)
            CloseHandle(pipe);
    }

    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> opened_{0};
    std::thread thread_;
};

// Hundreds of silent clients on the settings pipe cost the service a bounded number of threads;
// a real save still goes through while they are held, and the service stops within its wait
// hint with them still there.
TEST_F(SettingsServiceTest, SilentClientsAreBoundedASaveGoesThroughAndTheStopIsInTime)
{
    RunService();
    ASSERT_FALSE(HasFatalFailure());
    HWND main = Shown();
    ASSERT_NE(main, nullptr);
    const DWORD servicePid = service_.ProcessId();
    ASSERT_NE(servicePid, 0u);
    const int before = ThreadsOf(servicePid);
    ASSERT_GT(before, 0);
    const int bound = before + static_cast<int>(service::RequestLimits{}.maxClients) + 2;

    SilentClients flood(300);
    int most = before;
    const auto sample = [&] {
        most = std::max(most, ThreadsOf(servicePid));
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return sample() || flood.Opened() >= 300; }, 60000)) << flood.Opened();
    EXPECT_LE(most, bound) << "threads of the service while 300 silent clients came: " << most;

    TypeTimeOut(main, "15", "300");
    HWND status = ChildOfClass(main, STATUSCLASSNAMEA);
    ASSERT_TRUE(WaitFor([&] { return PanelText(status, 1) == "Yes"; }));
    PressF2(main);
    EXPECT_TRUE(WaitFor([&] { return sample() || PanelText(status, 1) == "No"; })) << "the save did not go through";
    EXPECT_EQ(DataValue(profile_, "TimeOut"), "300");
    EXPECT_EQ(ShownWindow(vardex_.id, kBoxClass, kTitle), nullptr) << "a message instead of the save";
    EXPECT_LE(most, bound) << "threads of the service during the save: " << most;
    std::printf("%zu silent clients; the service's threads %d before, at most %d\n", flood.Opened(), before, most);

    const RegisteredService::StopTimes stopped = service_.Stop();
    EXPECT_GT(stopped.waitHintMs, 0u) << "no wait hint with the stop";
    ASSERT_GE(stopped.stoppedAfterMs, 0) << "not stopped with the silent clients held";
    EXPECT_LE(stopped.stoppedAfterMs, static_cast<long long>(stopped.waitHintMs));
    std::printf("stopped %lld ms after the request (wait hint %lu ms)\n", stopped.stoppedAfterMs,
                static_cast<unsigned long>(stopped.waitHintMs));
}

}  // namespace
