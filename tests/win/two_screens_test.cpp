// On an X server with two screens joined by Xinerama and no Wine virtual desktop, Windows
// programs see two monitors: the lock covers both, black, with its layout on the primary.
// Run by two_screens.sh, which makes that session; elsewhere these tests skip.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lock/system_controls.h"
#include "tests/support/pixels.h"
#include "tests/win/lock_session.h"

namespace {

// The rectangles come back in enumeration order, and the primary's goes out through the pointer,
// which must not be null. It stays all zeros if no monitor carries the primary flag.
std::vector<RECT> Monitors(RECT* primary)
{
    struct Found {
        std::vector<RECT> all;
        RECT primary{};
    } found;
    // The callback captures nothing, since it must convert to a plain function pointer; it reaches
    // the local struct through the LPARAM. The enumeration ends before the call returns, so the
    // struct's address stays valid.
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            auto* f = reinterpret_cast<Found*>(data);
            MONITORINFO info{};
            info.cbSize = sizeof info;
            GetMonitorInfoA(monitor, &info);
            f->all.push_back(info.rcMonitor);
            if (info.dwFlags & MONITORINFOF_PRIMARY)
                f->primary = info.rcMonitor;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    *primary = found.primary;
    return found.all;
}

std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// A pixel counts as black when its red, green and blue are each below 16: 0x0F0F0F counts,
// 0x100000 does not. An empty capture gives 0.0 instead of a division by zero, so it fails the
// tests' 0.75 limit.
double BlackShare(const RECT& r)
{
    const Pixels pixels = CaptureScreen(r);
    long black = 0;
    for (const std::uint32_t p : pixels)
        black += ((p >> 16) & 0xFF) < 16 && ((p >> 8) & 0xFF) < 16 && (p & 0xFF) < 16;
    return pixels.empty() ? 0.0 : double(black) / double(pixels.size());
}

class TwoScreens : public LockSession {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before the base class has set anything up.
        if (!std::getenv("VARDEX_TWO_SCREENS"))
            GTEST_SKIP() << "not in the two-screen session of two_screens.sh";
        LockSession::SetUp();
    }
};

TEST_F(TwoScreens, TheSystemListsBothScreensAsMonitors)
{
    RECT primary{};
    const std::vector<RECT> monitors = Monitors(&primary);
    ASSERT_EQ(monitors.size(), 2u);
    // Xvfb puts every screen at the origin; Wine passes that on.
    EXPECT_EQ(Text(primary), Text(RECT{0, 0, 1024, 768}));
    // Both monitors start at the origin, so the left edges alone cannot tell them apart; the right
    // edges, 1024 and 800, do.
    EXPECT_EQ(Text(monitors[0].left == primary.left && monitors[0].right == primary.right ? monitors[1] : monitors[0]),
              Text(RECT{0, 0, 800, 600}));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    const std::vector<lock::Monitor> listed = lock::SystemMonitors();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_NE(listed[0].primary, listed[1].primary) << "one primary monitor, and only one";
}

TEST_F(TwoScreens, TheLockCoversBothBlackWithThePasswordOnThePrimary)
{
    RECT primary{};
    const std::vector<RECT> monitors = Monitors(&primary);
    ASSERT_EQ(monitors.size(), 2u);
    RECT all = monitors[0];
    // With the rectangles of the test above, the union of 1024x768 and 800x600 is 1024x768.
    UnionRect(&all, &all, &monitors[1]);
    const RECT secondary = EqualRect(&monitors[0], &primary) ? monitors[1] : monitors[0];

    RECT window{}, edit{};
    double blackSecondary = 0, blackPrimary = 0;
    std::vector<std::string> log;
    const bool finished =
        Lock({[] { return Locked(); },
              [&] {
                  // The rectangles are copied out in a step of the session; the assertions compare
                  // them after Lock has returned.
                  GetWindowRect(LockForm().Handle(), &window);
                  GetWindowRect(LockForm().passwordEdit->Handle(), &edit);
                  return true;
              },
              [&] { return (blackSecondary = BlackShare(secondary)) > 0.75; },
              [&] { return (blackPrimary = BlackShare(primary)) > 0.75; }, Type("right"), Press(VK_RETURN)},
             "right", [&](const std::string& line) { log.push_back(line); });
    EXPECT_TRUE(finished);
    EXPECT_EQ(Text(window), Text(all));
    // The field lies wholly on the primary monitor when cutting it to that monitor changes
    // nothing.
    RECT inPrimary{};
    EXPECT_TRUE(IntersectRect(&inPrimary, &edit, &primary) && EqualRect(&inPrimary, &edit))
        << "the password field at " << Text(edit) << " is off the primary monitor " << Text(primary);
    EXPECT_GT(blackSecondary, 0.75);
    EXPECT_GT(blackPrimary, 0.75);
    EXPECT_EQ(log, std::vector<std::string>{"Access Permitted"});
}

}  // namespace
