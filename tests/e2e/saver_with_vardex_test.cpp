// SSVardex.scr started as Windows starts a screen saver, next to the real vardex.exe (or with
// none running): the lock it asks for, and its message boxes.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/vardex_driver.h"

namespace {

using namespace e2e;

const char kSaverCaption[] = "Vardex Screen Saver";

struct SaverRun {
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    std::vector<std::string> boxes;  // texts of the boxes it showed, each answered with OK
};

// Runs the saver to its end, answering every box with OK.
SaverRun RunSaver(const std::string& arguments)
{
    SaverRun result;
    const std::string path = WindowsPath(SSVARDEX_PATH);
    std::string commandLine = "\"" + path + "\" " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "CreateProcess " << commandLine << ": error " << GetLastError();
        return result;
    }
    CloseHandle(pi.hThread);
    std::vector<HWND> answered;
    result.ended = WaitFor([&] {
        if (HWND box = ShownWindow(pi.dwProcessId, kBoxClass, kSaverCaption)) {
            if (std::find(answered.begin(), answered.end(), box) == answered.end()) {
                answered.push_back(box);
                result.boxes.push_back(BoxText(box));
                PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
            }
        }
        return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
    });
    if (!result.ended) {
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, kWaitMs);
    }
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hProcess);
    return result;
}

std::size_t LockScreensOf(DWORD process)
{
    std::size_t shown = 0;
    for (HWND w : TopWindowsOf(process))
        if (IsWindowVisible(w) && IsClass(w, kLockScreenClass))
            ++shown;
    return shown;
}

using SaverWithVardexTest = VardexTest;

TEST_F(SaverWithVardexTest, RunModeLocksTheRunningCopyAndEndsWithoutWaitingForTheLock)
{
    const Started vardex = Start();
    ASSERT_NE(WaitMainWindow(vardex), nullptr);
    ASSERT_FALSE(MutexExists("Vdxmu02"));

    const SaverRun saver = RunSaver("/s");
    ASSERT_TRUE(saver.ended);
    EXPECT_EQ(saver.exitCode, 0u);
    EXPECT_TRUE(saver.boxes.empty());

    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(vardex, &screen));
    // No password is set: UnLock with the field empty ends the lock.
    TypeOnLockScreen(screen, "", Submit::UnLockButton);
    EXPECT_TRUE(WaitUnlocked(vardex));
    EXPECT_TRUE(Running(vardex));
}

TEST_F(SaverWithVardexTest, RunModeDuringALockLeavesTheOneLock)
{
    const Started vardex = Start();
    ASSERT_NE(WaitMainWindow(vardex), nullptr);
    ASSERT_EQ(RunSaver("/s").exitCode, 0u);
    HWND screen = nullptr;
    ASSERT_TRUE(WaitLocked(vardex, &screen));

    const SaverRun again = RunSaver("/s");
    ASSERT_TRUE(again.ended);
    EXPECT_EQ(again.exitCode, 0u);
    EXPECT_TRUE(again.boxes.empty());
    // Give a request that did go out the time to arrive: still the same single lock.
    Sleep(500);
    PumpMessages();
    EXPECT_EQ(LockScreensOf(vardex.id), 1u);
    EXPECT_EQ(ShownWindow(vardex.id, kLockScreenClass), screen);

    TypeOnLockScreen(screen, "", Submit::UnLockButton);
    EXPECT_TRUE(WaitUnlocked(vardex));
    EXPECT_EQ(LockScreensOf(vardex.id), 0u);
}

TEST_F(SaverWithVardexTest, SettingsModeWithVardexSaysThereIsNothingToConfigure)
{
    const Started vardex = Start();
    ASSERT_NE(WaitMainWindow(vardex), nullptr);

    const SaverRun saver = RunSaver("/c");
    ASSERT_TRUE(saver.ended);
    EXPECT_EQ(saver.exitCode, 0u);
    EXPECT_EQ(saver.boxes, std::vector<std::string>{"Nothing to configure !"});
    EXPECT_FALSE(MutexExists("Vdxmu02"));
    EXPECT_EQ(LockScreensOf(vardex.id), 0u);
}

// Without vardex.exe: run mode does nothing at all, the preview says that it does not run.
TEST_F(SaverWithVardexTest, WithoutVardexOnlyThePreviewSaysSo)
{
    ASSERT_FALSE(MutexExists("Vdxmu01"));

    const SaverRun run = RunSaver("/s");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_FALSE(MutexExists("Vdxmu02"));

    const SaverRun preview = RunSaver("/p 1234");
    ASSERT_TRUE(preview.ended);
    EXPECT_EQ(preview.exitCode, 0u);
    EXPECT_EQ(preview.boxes, std::vector<std::string>{"Vardex is not executed !"});
}

}  // namespace
