// The stage every end-to-end driver relies on: a virtual desktop with a visible taskbar.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

// The shell may come up a little after the first program on a new desktop.
HWND WaitForVisibleTaskbar()
{
    for (int i = 0; i < 100; ++i) {
        HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
        if (tray && IsWindowVisible(tray))
            return tray;
        Sleep(50);
    }
    return nullptr;
}

TEST(Desktop, RunsOnTheDefaultDesktopWithAVisibleTaskbarAtTheBottom)
{
    char name[64] = {};
    GetUserObjectInformationA(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, name, sizeof name, nullptr);
    EXPECT_STREQ(name, "Default");

    HWND tray = WaitForVisibleTaskbar();
    ASSERT_NE(tray, nullptr);
    RECT r{};
    GetWindowRect(tray, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GT(r.bottom - r.top, 0);
}

TEST(Desktop, TaskbarCanBeHiddenAndShownAgain)
{
    HWND tray = WaitForVisibleTaskbar();
    ASSERT_NE(tray, nullptr);
    ShowWindow(tray, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(tray));
    ShowWindow(tray, SW_SHOWNORMAL);
    EXPECT_TRUE(IsWindowVisible(tray));
}

}  // namespace
