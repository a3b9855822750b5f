// A shutdown request, made from inside a message handler the way the lock screen's "Shut Down"
// button and the working-hours monitor make it: Windows is asked at once; the run ends only
// when Windows accepted. (With a lock running: the lock screen tests.)
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lock/request_shutdown.h"
#include "lock/system_controls.h"
#include "platform/win32/ui/form.h"

namespace {

constexpr UINT kRequest = WM_APP + 1;
constexpr UINT kAfter = WM_APP + 2;
constexpr UINT_PTR kWatchdog = 1;

// Runs the request when told, and records what reaches it afterwards.
class RecordingForm : public ui::Form {
public:
    using ui::Form::Form;
    std::vector<UINT> seen;
    std::function<void()> onRequest;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kRequest || message == kAfter) {
            seen.push_back(message);
            if (message == kRequest && onRequest)
                onRequest();
            return 0;
        }
        if (message == WM_CLOSE)
            seen.push_back(message);
        // A run that should have ended and did not: ended here, and the close shows in seen.
        if (message == WM_TIMER && wParam == kWatchdog) {
            KillTimer(Handle(), kWatchdog);
            PostMessageA(Handle(), WM_CLOSE, 0, 0);
            return 0;
        }
        return ui::Form::HandleMessage(message, wParam, lParam);
    }
};

TEST(RequestShutdown, AsksWindowsAtOnceAndEndsTheRunOnlyWhenItAccepted)
{
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        std::vector<std::string> calls;
        lock::SystemCalls fakes = lock::CurrentSystemCalls();
        fakes.adjustPrivilege = [](const std::string&, bool) { return true; };
        fakes.exitWindows = [&](std::uint32_t flags) {
            calls.push_back("ExitWindowsEx " + std::to_string(flags));
            return accepted;
        };
        lock::ScopedSystemCalls scope(fakes);

        ui::Application app;
        RecordingForm main(app);
        app.SetMainForm(&main);
        main.Show();
        bool result = !accepted;
        main.onRequest = [&] {
            result = lock::RequestShutdown(app);
            // Windows was asked before the request returned: nothing waits for the loop's end.
            EXPECT_EQ(calls, std::vector<std::string>{"ExitWindowsEx 5"});
        };
        PostMessageA(main.Handle(), kRequest, 0, 0);
        PostMessageA(main.Handle(), kAfter, 0, 0);
        // The run goes on after a refusal: a message of our own ends it then.
        if (!accepted)
            PostMessageA(main.Handle(), WM_CLOSE, 0, 0);
        SetTimer(main.Handle(), kWatchdog, 10000, nullptr);
        app.Run();
        KillTimer(main.Handle(), kWatchdog);

        EXPECT_EQ(result, accepted);
        EXPECT_EQ(calls, std::vector<std::string>{"ExitWindowsEx 5"});
        // Accepted, the run ends; the messages already queued are still handled on the way.
        const std::vector<UINT> expected =
            accepted ? std::vector<UINT>{kRequest, kAfter} : std::vector<UINT>{kRequest, kAfter, WM_CLOSE};
        EXPECT_EQ(main.seen, expected);
    }
}

TEST(RequestShutdown, WithoutALockOrAMainFormStillAsksWindows)
{
    int asked = 0;
    lock::SystemCalls fakes = lock::CurrentSystemCalls();
    fakes.adjustPrivilege = [](const std::string&, bool) { return true; };
    fakes.exitWindows = [&](std::uint32_t) {
        ++asked;
        return false;
    };
    lock::ScopedSystemCalls scope(fakes);
    ui::Application app;

    EXPECT_FALSE(lock::RequestShutdown(app));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(app.QuitReceived());
}

}  // namespace
