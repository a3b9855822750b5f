// The toolkit's scrolling-text panel and image control, printed into memory bitmaps.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/ui/form.h"
#include "platform/win32/ui/image.h"
#include "platform/win32/ui/scrolling_text_panel.h"
#include "tests/support/pixels.h"

namespace {

// A control's own drawing, pixel by pixel.
class Printed {
public:
    explicit Printed(HWND control) : pixels_(PrintClient(control))
    {
        RECT r{};
        GetClientRect(control, &r);
        width = r.right;
        height = r.bottom;
    }

    COLORREF At(int x, int y) const { return ColorOf(pixels_[static_cast<std::size_t>(y) * width + x]); }
    int Count(COLORREF color) const
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += At(x, y) == color;
        return n;
    }
    // The smallest rectangle holding every pixel that is not the background.
    RECT Ink(COLORREF background) const
    {
        RECT ink{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != background) {
                    ink.left = std::min<LONG>(ink.left, x);
                    ink.top = std::min<LONG>(ink.top, y);
                    ink.right = std::max<LONG>(ink.right, x + 1);
                    ink.bottom = std::max<LONG>(ink.bottom, y + 1);
                }
        return ink;
    }

    int width = 0;
    int height = 0;

private:
    Pixels pixels_;
};

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kSilver = RGB(192, 192, 192);

class ScrollingTextPanelTest : public ::testing::Test {
protected:
    ScrollingTextPanelTest()
    {
        panel.SetBounds(0, 0, 400, 200);
        panel.SetColor(kBlack);
        panel.SetFontColor(kSilver);
    }

    ui::Form form;
    ui::ScrollingTextPanel& panel = form.Add<ui::ScrollingTextPanel>();
};

TEST_F(ScrollingTextPanelTest, TheTextComesUpFromTheBottomAndStartsAgainAfterTheLastLine)
{
    panel.SetLines({"first", "second", "third"});
    panel.Start();
    ASSERT_GT(panel.LineHeight(), 0);
    EXPECT_EQ(panel.TextHeight(), 3 * panel.LineHeight());
    EXPECT_EQ(panel.Offset(), 0);
    EXPECT_EQ(Printed(panel.Handle()).Ink(kBlack).right, -1) << "text shows before it has come in";

    const int cycle = 200 + panel.TextHeight();
    std::vector<int> tops;  // where the ink begins, while the whole text is inside
    for (int step = 1; step <= cycle; ++step) {
        panel.Step();
        ASSERT_EQ(panel.Offset(), step);
        if (step == panel.TextHeight() + 10 || step == panel.TextHeight() + 20)
            tops.push_back(Printed(panel.Handle()).Ink(kBlack).top);
    }
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_EQ(tops[0] - tops[1], 10) << "one pixel up per step";
    EXPECT_EQ(Printed(panel.Handle()).Ink(kBlack).right, -1) << "the last line has not left";

    panel.Step();
    EXPECT_EQ(panel.Offset(), 0) << "the text does not start again";
    panel.Step();
    EXPECT_EQ(panel.Offset(), 1);
}

TEST_F(ScrollingTextPanelTest, EachLineIsCentredAndDrawnRaised)
{
    // One line of each width, shown alone: its ink is centred in the panel.
    for (const char* line : {"W", "A longer line of text", "mid length"}) {
        SCOPED_TRACE(line);
        panel.SetLines({line});
        panel.Stop();
        panel.Start();
        for (int i = 0; i < 100; ++i)
            panel.Step();
        const Printed printed(panel.Handle());
        const RECT ink = printed.Ink(kBlack);
        ASSERT_GT(ink.right, ink.left);
        // Centred by its extent in the panel's font (the ink of a line may end short of it).
        ui::Dc dc(panel.Handle());
        dc.SetFont(panel.GetFont());
        const int extent = dc.TextExtent(line).cx;
        EXPECT_LE(std::abs(2 * ink.left + extent - printed.width), 4) << ink.left << ".." << ink.right;
        // The text colour, a lighter edge and a darker edge.
        EXPECT_GT(printed.Count(kSilver), 0);
        EXPECT_GT(printed.Count(RGB(223, 223, 223)), 0) << "no light edge";
        EXPECT_GT(printed.Count(RGB(64, 64, 64)), 0) << "no shadow";
    }
}

TEST_F(ScrollingTextPanelTest, RunsOnItsTimerUntilStopped)
{
    panel.SetLines({"moving"});
    panel.Start();
    EXPECT_TRUE(panel.Active());
    // The timer steps it; bounded wait, no timing asserted.
    const DWORD start = GetTickCount();
    while (panel.Offset() < 3 && GetTickCount() - start < 5000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        ui::App().PumpMessages();
    }
    EXPECT_GE(panel.Offset(), 3);

    panel.Stop();
    EXPECT_FALSE(panel.Active());
    const int stoppedAt = panel.Offset();
    for (int i = 0; i < 5; ++i) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2 * ui::ScrollingTextPanel::kStepMs, QS_ALLINPUT);
        ui::App().PumpMessages();
    }
    EXPECT_EQ(panel.Offset(), stoppedAt);
}

// A step copies the text's rows onto the screen without a paint: what it leaves there is
// what the panel paints, with no row left behind.
TEST_F(ScrollingTextPanelTest, EachStepLeavesOnScreenWhatThePanelPaints)
{
    SetWindowPos(form.Handle(), HWND_TOPMOST, 0, 0, 500, 300, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    panel.SetLines({"first", "a second and longer line", "third"});
    panel.Start();
    UpdateWindow(form.Handle());
    const auto onScreen = [&] {
        RECT r{};
        GetClientRect(panel.Handle(), &r);
        return Paint(r.right, r.bottom, [&](HDC dc, HDC) {
            HDC window = GetDC(panel.Handle());
            BitBlt(dc, 0, 0, r.right, r.bottom, window, 0, 0, SRCCOPY);
            ReleaseDC(panel.Handle(), window);
        });
    };
    const int checks[] = {5, panel.TextHeight(), panel.TextHeight() + 40, 200 + panel.TextHeight() / 2};
    int step = 0;
    for (const int until : checks) {
        while (step < until) {
            panel.Step();
            ++step;
        }
        SCOPED_TRACE(step);
        ASSERT_EQ(onScreen(), PrintClient(panel.Handle()));
    }
    EXPECT_NE(Printed(panel.Handle()).Ink(kBlack).right, -1) << "no text shown at the last check";
    ShowWindow(form.Handle(), SW_HIDE);
}

// No text, no timer: an empty panel costs nothing until lines come.
TEST_F(ScrollingTextPanelTest, WithoutTextItsTimerWaitsForLines)
{
    panel.Start();
    EXPECT_TRUE(panel.Active());
    const auto timerQueued = [&] {
        MSG message;
        return PeekMessageA(&message, panel.Handle(), WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE;
    };
    Sleep(4 * ui::ScrollingTextPanel::kStepMs);
    EXPECT_FALSE(timerQueued()) << "the timer runs with no text";

    panel.SetLines({"late"});
    const DWORD start = GetTickCount();
    while (panel.Offset() < 3 && GetTickCount() - start < 5000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        ui::App().PumpMessages();
    }
    EXPECT_GE(panel.Offset(), 3) << "lines given while running do not move";

    panel.ClearLines();
    ui::App().PumpMessages();
    Sleep(4 * ui::ScrollingTextPanel::kStepMs);
    EXPECT_FALSE(timerQueued()) << "the timer runs on once the text is gone";
    panel.Stop();
}

TEST(Image, StretchesACopyOfThePictureOverTheControl)
{
    ui::Form form;
    ui::Image& image = form.Add<ui::Image>();
    image.SetBounds(0, 0, 100, 50);

    // Red on the left half, blue on the right.
    ui::Bitmap picture(10, 2);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, picture.Handle());
        const RECT left{0, 0, 5, 2};
        const RECT right{5, 0, 10, 2};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &left, red);
        FillRect(dc, &right, blue);
        DeleteObject(red);
        DeleteObject(blue);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    image.SetPicture(picture);
    EXPECT_NE(image.Picture().Handle(), picture.Handle()) << "not a copy";

    // The caller's picture changes afterwards; the image keeps what it was given.
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, picture.Handle());
        const RECT all{0, 0, 10, 2};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SelectObject(dc, old);
        DeleteDC(dc);
    }

    // Stretching may blend where the halves meet; away from there the colours are pure.
    const Printed printed(image.Handle());
    for (const POINT p : {POINT{1, 1}, POINT{25, 25}, POINT{10, 48}})
        EXPECT_EQ(printed.At(p.x, p.y), RGB(255, 0, 0)) << p.x << "," << p.y;
    for (const POINT p : {POINT{98, 1}, POINT{75, 25}, POINT{90, 48}})
        EXPECT_EQ(printed.At(p.x, p.y), RGB(0, 0, 255)) << p.x << "," << p.y;
}

}  // namespace
