// The windows as they come up on a screen of the prefix's DPI (run in a prefix set to 144 dpi,
// with the program's own manifest): on every tab of the configuration window and in the About
// box, no control's text is wider than the control and no two controls overlap.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_window.h"
#include "dialogs/about_box.h"
#include "platform/win32/ui/application.h"
#include "platform/win32/ui/controls.h"
#include "platform/win32/ui/form.h"
#include "tests/win/user_script.h"

namespace {

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

LONG_PTR StyleOf(HWND w) { return GetWindowLongPtrA(w, GWL_STYLE); }

bool IsGroupBox(HWND w) { return ClassOf(w) == "Button" && (StyleOf(w) & BS_TYPEMASK) == BS_GROUPBOX; }

bool IsCheckOrRadio(HWND w)
{
    if (ClassOf(w) != "Button")
        return false;
    switch (StyleOf(w) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}

// The width the control's own font needs for its text on one line.
int TextWidth(HWND control)
{
    const std::string text = TextOf(control);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return r.right - r.left;
}

// Labels, buttons and check boxes with a text: what a user reads.
bool ShowsText(HWND w)
{
    const std::string kind = ClassOf(w);
    return (kind == "Static" || (kind == "Button" && !IsGroupBox(w))) && !TextOf(w).empty();
}

// Room a control leaves for its text: a check box's box and its gap (13 and 4 pixels at 96 dpi),
// a push button's edges; one pixel more for the greyed drawing's offset copy.
int RoomForText(HWND w, int dpi)
{
    RECT r{};
    GetClientRect(w, &r);
    int room = r.right - 1;
    if (IsCheckOrRadio(w))
        room -= MulDiv(13 + 4, dpi, 96);
    else if (ClassOf(w) == "Button")
        room -= 2 * GetSystemMetrics(SM_CXEDGE);
    return room;
}

bool Overlap(const RECT& a, const RECT& b)
{
    RECT both{};
    return IntersectRect(&both, &a, &b) != FALSE;
}

// Checks the visible controls of a window: text within each, no two overlapping (group boxes
// hold others and the containers of pages, bars and panels are left out). Returns how many
// texts it measured and how many controls it placed side by side.
struct Examined {
    int texts = 0;
    int controls = 0;
};
Examined ExpectLaidOut(HWND window, const std::string& where)
{
    SCOPED_TRACE(where);
    const int dpi = ScreenDpi();
    std::vector<HWND> placed;
    int texts = 0;
    for (HWND c : Children(window)) {
        if (!IsWindowVisible(c))
            continue;
        if (ShowsText(c)) {
            ++texts;
            EXPECT_LE(TextWidth(c), RoomForText(c, dpi)) << ClassOf(c) << " \"" << TextOf(c) << "\"";
        }
        const std::string kind = ClassOf(c);
        if (IsGroupBox(c) || kind == "SysTabControl32" || kind == "ToolbarWindow32" || kind == "msctls_statusbar32")
            continue;
        placed.push_back(c);
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            RECT a{}, b{};
            GetWindowRect(placed[i], &a);
            GetWindowRect(placed[j], &b);
            EXPECT_FALSE(Overlap(a, b)) << ClassOf(placed[i]) << " \"" << TextOf(placed[i]) << "\" and "
                                        << ClassOf(placed[j]) << " \"" << TextOf(placed[j]) << "\"";
        }
    return {texts, static_cast<int>(placed.size())};
}

TEST(DpiLayout, ThePrefixRunsAtTheDpiOfTheRun)
{
    const char* expected = std::getenv("VARDEX_EXPECTED_DPI");
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(ScreenDpi(), std::atoi(expected));
}

TEST(DpiLayout, AboutBox)
{
    ui::App().SetTitle("Vardex");
    bool checked = false;
    UserScript user({[&] {
                         HWND box = FindShownWindow("About");
                         if (!box)
                             return false;
                         // Title, version, date, three captions, three values and OK.
                         EXPECT_EQ(ExpectLaidOut(box, "About box").texts, 10);
                         checked = true;
                         return true;
                     },
                     [] {
                         PressKey(FindShownWindow("About"), VK_RETURN);
                         return true;
                     }});
    dialogs::ShowAboutBox();
    EXPECT_TRUE(checked);
}

TEST(DpiLayout, EveryPageOfTheConfigurationWindow)
{
    ui::Application& application = ui::App();
    application.SetTitle("Vardex");
    config::ConfigWindow window(application, RegisterWindowMessageA("Vdxms01"));
    ShowWindow(window.Handle(), SW_SHOWNORMAL);
    application.ProcessMessages();

    HWND tabs = FindWindowExA(window.Handle(), nullptr, WC_TABCONTROLA, nullptr);
    ASSERT_NE(tabs, nullptr);
    const int pages = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    EXPECT_GE(pages, 4);
    for (int page = 0; page < pages; ++page) {
        SendMessageA(tabs, TCM_SETCURSEL, page, 0);
        NMHDR changed{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageA(window.Handle(), WM_NOTIFY, changed.idFrom, reinterpret_cast<LPARAM>(&changed));
        application.ProcessMessages();
        // Every page shows its controls (the scrolling text's page a memo alone).
        EXPECT_GE(ExpectLaidOut(window.Handle(), "page " + std::to_string(page)).controls, 1);
    }
    ShowWindow(window.Handle(), SW_HIDE);
}

// What the system does when a window goes to a monitor of another DPI: it suggests a rectangle
// scaled from the window's and sends WM_DPICHANGED (Wine's one screen never does).
RECT MoveToDpi(HWND window, int fromDpi, int toDpi)
{
    RECT r{};
    GetWindowRect(window, &r);
    RECT suggested{r.left, r.top, r.left + MulDiv(r.right - r.left, toDpi, fromDpi),
                   r.top + MulDiv(r.bottom - r.top, toDpi, fromDpi)};
    SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(toDpi, toDpi), reinterpret_cast<LPARAM>(&suggested));
    return suggested;
}

int FontHeight(HWND control)
{
    LOGFONTA lf{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
}

const int kOtherDpis[] = {192, 120};

TEST(DpiLayout, TheAboutBoxMovedToMonitorsOfOtherDpi)
{
    ui::App().SetTitle("Vardex");
    const int dpi = ScreenDpi();
    std::vector<int> checked;
    UserScript user({[&] {
                         HWND box = FindShownWindow("About");
                         if (!box)
                             return false;
                         HWND title = Children(box).at(1);
                         const int titleHeight = FontHeight(title);
                         int from = dpi;
                         for (int to : kOtherDpis) {
                             SCOPED_TRACE(to);
                             const RECT suggested = MoveToDpi(box, from, to);
                             RECT now{};
                             GetWindowRect(box, &now);
                             // It stays where the system put it, as large as its texts now need.
                             EXPECT_EQ(now.left, suggested.left);
                             EXPECT_EQ(now.top, suggested.top);
                             EXPECT_NEAR(FontHeight(title), MulDiv(titleHeight, to, dpi), 1);
                             EXPECT_EQ(ExpectLaidOut(box, "About box at " + std::to_string(to)).texts, 10);
                             // Every control stays inside the box.
                             RECT client{};
                             GetClientRect(box, &client);
                             for (HWND c : Children(box)) {
                                 RECT r = RectInParent(c);
                                 EXPECT_LE(r.right, client.right + 1) << TextOf(c);
                                 EXPECT_LE(r.bottom, client.bottom + 1) << TextOf(c);
                             }
                             checked.push_back(to);
                             from = to;
                         }
                         return true;
                     },
                     [] {
                         PressKey(FindShownWindow("About"), VK_RETURN);
                         return true;
                     }});
    dialogs::ShowAboutBox();
    EXPECT_EQ(checked, std::vector<int>(std::begin(kOtherDpis), std::end(kOtherDpis)));
}

// A form without a handler of its own scales its controls, their fonts and its own font.
TEST(DpiLayout, AFormMovedToTwiceTheDpiScalesItsControlsAndFonts)
{
    ui::Form form;
    ui::Button& button = form.Add<ui::Button>(ui::ButtonKind::Custom, "Apply");
    button.SetBounds(10, 12, 80, 24);
    ui::Edit& edit = form.Add<ui::Edit>("text");
    edit.SetBounds(100, 12, 120, 22);
    form.SetClientSize(240, 60);
    const int dpi = form.Dpi();
    EXPECT_EQ(dpi, ScreenDpi());
    const int buttonFont = FontHeight(button.Handle());
    const int formFont = [&] {
        LOGFONTA lf{};
        GetObjectA(form.GetFont().Handle(), sizeof lf, &lf);
        return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    }();

    const RECT suggested = MoveToDpi(form.Handle(), dpi, dpi * 2);
    RECT now{};
    GetWindowRect(form.Handle(), &now);
    EXPECT_TRUE(EqualRect(&now, &suggested));
    EXPECT_EQ(form.Dpi(), dpi * 2);
    const RECT b = RectInParent(button.Handle());
    EXPECT_EQ(b.left, 20);
    EXPECT_EQ(b.top, 24);
    EXPECT_EQ(b.right - b.left, 160);
    EXPECT_EQ(b.bottom - b.top, 48);
    const RECT e = RectInParent(edit.Handle());
    EXPECT_EQ(e.left, 200);
    EXPECT_EQ(e.right - e.left, 240);
    EXPECT_EQ(FontHeight(button.Handle()), buttonFont * 2);
    EXPECT_EQ(FontHeight(edit.Handle()), buttonFont * 2);
    LOGFONTA lf{};
    GetObjectA(form.GetFont().Handle(), sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, formFont * 2);
}

}  // namespace
