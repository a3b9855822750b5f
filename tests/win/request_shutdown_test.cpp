// A shutdown request ends the program's run from inside a message handler, the way the lock
// screen's "Shut Down" button and the working-hours monitor make it.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lock/request_shutdown.h"
#include "platform/win32/ui/form.h"

namespace {

constexpr UINT kRequest = WM_APP + 1;
constexpr UINT kPending = WM_APP + 2;

// Records the messages the test posts to it, and runs the request when told.
class RecordingForm : public ui::Form {
public:
    using ui::Form::Form;
    std::vector<UINT> seen;
    std::function<void()> onRequest;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kRequest || message == kPending) {
            seen.push_back(message);
            if (message == kRequest && onRequest)
                onRequest();
            return 0;
        }
        if (message == WM_CLOSE)
            seen.push_back(message);
        return ui::Form::HandleMessage(message, wParam, lParam);
    }
};

TEST(RequestShutdown, AsksForTheShutdownHandlesPendingMessagesThenClosesTheMainFormAndTheRunEnds)
{
    ui::Application app;
    RecordingForm main(app);
    RecordingForm other(app);
    app.SetMainForm(&main);
    main.Show();
    main.onRequest = [&] { lock::RequestShutdown(app); };

    PostMessageA(main.Handle(), kRequest, 0, 0);
    PostMessageA(other.Handle(), kPending, 0, 0);
    app.Run();  // returns only once the application has terminated

    EXPECT_TRUE(app.ShutdownRequested());
    EXPECT_TRUE(app.Terminated());
    EXPECT_FALSE(IsWindowVisible(main.Handle()));
    EXPECT_EQ(other.seen, std::vector<UINT>{kPending}) << "a message pending at the request was not handled";
    EXPECT_EQ(main.seen, (std::vector<UINT>{kRequest, WM_CLOSE}));
}

TEST(RequestShutdown, WithoutAMainFormOnlyAsksForTheShutdown)
{
    ui::Application app;
    RecordingForm form(app);
    PostMessageA(form.Handle(), kPending, 0, 0);

    lock::RequestShutdown(app);

    EXPECT_TRUE(app.ShutdownRequested());
    EXPECT_FALSE(app.Terminated());
    EXPECT_EQ(form.seen, std::vector<UINT>{kPending});
}

}  // namespace
