// The windows as they come up on a screen of the prefix's DPI (run in a prefix set to 144 dpi,
// with the program's own manifest): on every tab of the configuration window and in the About
// box, no control's text is wider than the control and no two controls overlap.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "config/config_window.h"
#include "dialogs/about_box.h"
#include "dialogs/dialog_units.h"
#include "dialogs/password_dialogs.h"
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
    case BS_AUTORADIOBUTTON: return true;
    default: return false;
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

std::string Name(HWND w) { return ClassOf(w) + " \"" + TextOf(w) + "\""; }

// A 32-bit top-down picture, for what a text looks like drawn.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
};

// The control's text drawn in its own font, black on white, from the left edge.
Picture DrawnText(HWND control)
{
    const std::string text = TextOf(control);
    Picture picture;
    picture.width = TextWidth(control) * 2 + 32;
    picture.height = 64;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, picture.width, picture.height};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    picture.pixels.assign(first, first + picture.width * picture.height);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return picture;
}

// How far the control's text reaches when drawn in its own font: its last inked pixel, which
// may lie past the advance GDI measures.
int InkWidth(HWND control)
{
    const Picture picture = DrawnText(control);
    int ink = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y) != 0xFFFFFF)
                ink = std::max(ink, x + 1);
    return ink;
}

// The columns from the first to the last dark pixel of the top rows of a picture (the frame's
// etched line is grey, not dark); -1 for none.
struct Span {
    int first = -1;
    int last = -1;
};
Span DarkColumns(const Picture& picture, int rows)
{
    Span span;
    for (int y = 0; y < std::min(rows, picture.height); ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.At(x, y);
            if ((p & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && ((p >> 16) & 0xFF) < 96) {
                span.first = span.first < 0 ? x : std::min(span.first, x);
                span.last = std::max(span.last, x);
            }
        }
    return span;
}

// A group box's top rows as it paints them, on the form's background.
Picture Painted(HWND box, int rows)
{
    RECT client{};
    GetClientRect(box, &client);
    Picture picture;
    picture.width = client.right;
    picture.height = rows;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, picture.width, picture.height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    SendMessageA(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    picture.pixels.assign(first, first + picture.width * picture.height);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return picture;
}

// A group box's caption shows whole: its dark pixels span as many columns as the same text
// drawn freely (the system cuts a caption at the width GDI measures).
void ExpectWholeCaption(HWND box)
{
    const Picture drawn = DrawnText(box);
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    const Span free = DarkColumns(drawn, metrics.tmHeight);
    const Span shown = DarkColumns(Painted(box, metrics.tmHeight), metrics.tmHeight);
    ASSERT_GE(free.first, 0) << Name(box);
    ASSERT_GE(shown.first, 0) << Name(box);
    EXPECT_GE(shown.last - shown.first, free.last - free.first)
        << Name(box) << " shows columns " << shown.first << " to " << shown.last;
}

// Labels, buttons, check boxes and group-box captions with a text: what a user reads.
bool ShowsText(HWND w)
{
    const std::string kind = ClassOf(w);
    return (kind == "Static" || kind == "Button") && !TextOf(w).empty();
}

// Room a control leaves for its text: a check box's box and its gap (13 and 4 pixels at 96 dpi,
// drawn at the window's DPI or the system's), a push button's edges, a group box's frame (7
// pixels on either side of its caption).
int RoomForText(HWND w, int dpi)
{
    RECT r{};
    GetClientRect(w, &r);
    int room = r.right;
    const int drawnAt = std::max(dpi, ScreenDpi());
    if (IsCheckOrRadio(w))
        room -= MulDiv(13 + 4, drawnAt, 96);
    else if (IsGroupBox(w))
        room -= 2 * MulDiv(7, drawnAt, 96);
    else if (ClassOf(w) == "Button")
        room -= 2 * GetSystemMetrics(SM_CXEDGE);
    return room;
}

// Greyed text is drawn twice, the copy a pixel to the right: a control that is or may be greyed
// needs that pixel more (labels are never greyed).
int GreyedCopy(HWND w) { return ClassOf(w) == "Static" && IsWindowEnabled(w) ? 0 : 1; }

bool Overlap(const RECT& a, const RECT& b)
{
    RECT both{};
    return IntersectRect(&both, &a, &b) != FALSE;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Checks the visible controls of a window laid out for dpi: text within each, every one inside
// the client area, no two overlapping, and whatever touches a group box lies wholly inside it
// (or holds it). The containers of pages and the bars are left out of the overlap checks.
// Returns how many texts it measured and how many controls it placed side by side.
struct Examined {
    int texts = 0;
    int controls = 0;
};
Examined ExpectLaidOut(HWND window, const std::string& where, int dpi = ScreenDpi())
{
    SCOPED_TRACE(where);
    RECT client{};
    GetClientRect(window, &client);
    std::vector<HWND> placed, groups;
    int texts = 0;
    for (HWND c : Children(window)) {
        if (!IsWindowVisible(c))
            continue;
        if (ShowsText(c)) {
            ++texts;
            const int advance = TextWidth(c);
            const int ink = InkWidth(c);
            EXPECT_LE(advance, RoomForText(c, dpi) - GreyedCopy(c)) << Name(c);
            EXPECT_LE(ink, RoomForText(c, dpi) - (IsWindowEnabled(c) ? 0 : 1)) << Name(c);
            if (IsGroupBox(c) && IsWindowEnabled(c))
                ExpectWholeCaption(c);
        }
        const RECT r = RectInParent(c);
        EXPECT_TRUE(Inside(r, client)) << Name(c) << " at " << r.left << "," << r.top << "-" << r.right << ","
                                       << r.bottom << " in " << client.right << "x" << client.bottom;
        const std::string kind = ClassOf(c);
        if (IsGroupBox(c))
            groups.push_back(c);
        else if (kind != "SysTabControl32" && kind != "ToolbarWindow32" && kind != "msctls_statusbar32")
            placed.push_back(c);
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(Overlap(RectInParent(placed[i]), RectInParent(placed[j])))
                << Name(placed[i]) << " and " << Name(placed[j]);
    for (HWND group : groups) {
        const RECT g = RectInParent(group);
        for (HWND c : placed) {
            if (Overlap(g, RectInParent(c))) {
                EXPECT_TRUE(Inside(RectInParent(c), g)) << Name(c) << " across the edge of " << Name(group);
            }
        }
        for (HWND other : groups) {
            if (other != group && Overlap(g, RectInParent(other))) {
                EXPECT_TRUE(Inside(g, RectInParent(other)) || Inside(RectInParent(other), g))
                    << Name(group) << " across " << Name(other);
            }
        }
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

// As a click on the tab would.
void ShowPage(HWND window, HWND tabs, int page)
{
    SendMessageA(tabs, TCM_SETCURSEL, page, 0);
    NMHDR changed{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(window, WM_NOTIFY, changed.idFrom, reinterpret_cast<LPARAM>(&changed));
    ui::App().PumpMessages();
}

// Every page shows its controls (the scrolling text's page a multi-line edit alone), laid out for dpi.
void ExpectEveryPageLaidOut(HWND window, int dpi)
{
    HWND tabs = FindWindowExA(window, nullptr, WC_TABCONTROLA, nullptr);
    ASSERT_NE(tabs, nullptr);
    const int pages = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    EXPECT_GE(pages, 4);
    for (int page = 0; page < pages; ++page) {
        ShowPage(window, tabs, page);
        EXPECT_GE(ExpectLaidOut(window, "page " + std::to_string(page) + " at " + std::to_string(dpi), dpi).controls,
                  1);
    }
    ShowPage(window, tabs, 0);
}

TEST(DpiLayout, EveryPageOfTheConfigurationWindow)
{
    ui::Application& application = ui::App();
    application.SetTitle("Vardex");
    config::ConfigWindow window(application, RegisterWindowMessageA("Vdxms01"));
    ShowWindow(window.Handle(), SW_SHOWNORMAL);
    application.PumpMessages();
    ExpectEveryPageLaidOut(window.Handle(), ScreenDpi());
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
                             EXPECT_EQ(ExpectLaidOut(box, "About box at " + std::to_string(to), to).texts, 10);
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

std::map<HWND, RECT> PlacesOfChildren(HWND window)
{
    std::map<HWND, RECT> places;
    for (HWND c : Children(window))
        places[c] = RectInParent(c);
    return places;
}

// Back at the DPI it started at, a window is laid out as it was made: each child where it was.
void ExpectPlacedAsBefore(const std::map<HWND, RECT>& before)
{
    for (const auto& [child, was] : before) {
        const RECT now = RectInParent(child);
        EXPECT_TRUE(EqualRect(&now, &was))
            << Name(child) << " was at " << was.left << "," << was.top << "-" << was.right << "," << was.bottom
            << ", is at " << now.left << "," << now.top << "-" << now.right << "," << now.bottom;
    }
}

// The window at the system's suggested place, its fonts made for the new DPI.
void ExpectMovedAndScaled(HWND window, const RECT& suggested, HWND sample, int sampleHeight, int dpi, int to)
{
    RECT now{};
    GetWindowRect(window, &now);
    EXPECT_EQ(now.left, suggested.left);
    EXPECT_EQ(now.top, suggested.top);
    EXPECT_NEAR(FontHeight(sample), MulDiv(sampleHeight, to, dpi), 1);
}

TEST(DpiLayout, TheConfigurationWindowMovedToMonitorsOfOtherDpi)
{
    ui::Application& application = ui::App();
    application.SetTitle("Vardex");
    config::ConfigWindow window(application, RegisterWindowMessageA("Vdxms01"));
    ShowWindow(window.Handle(), SW_SHOWNORMAL);
    application.PumpMessages();
    const HWND w = window.Handle();
    const int dpi = ScreenDpi();
    const std::map<HWND, RECT> before = PlacesOfChildren(w);
    RECT client{};
    GetClientRect(w, &client);
    HWND tabs = FindWindowExA(w, nullptr, WC_TABCONTROLA, nullptr);
    ASSERT_NE(tabs, nullptr);
    const int fontHeight = FontHeight(tabs);

    int from = dpi;
    for (int to : {192, 120, 144, dpi}) {
        SCOPED_TRACE(to);
        const RECT suggested = MoveToDpi(w, from, to);
        application.PumpMessages();
        EXPECT_EQ(window.Dpi(), to);
        ExpectMovedAndScaled(w, suggested, tabs, fontHeight, dpi, to);
        // The client area and the pages scaled with the DPI.
        RECT clientNow{};
        GetClientRect(w, &clientNow);
        EXPECT_NEAR(clientNow.right, MulDiv(client.right, to, dpi), 2);
        EXPECT_NEAR(clientNow.bottom, MulDiv(client.bottom, to, dpi), 2);
        const RECT tabsNow = RectInParent(tabs);
        EXPECT_EQ(tabsNow.right - tabsNow.left, clientNow.right);
        ExpectEveryPageLaidOut(w, to);
        from = to;
    }
    ExpectPlacedAsBefore(before);
    ShowWindow(w, SW_HIDE);
}

// The dialog's controls where the dialog-unit layout puts them for the font they now have.
void ExpectPasswordLayout(HWND box, int fields)
{
    const std::vector<HWND> children = Children(box);
    ASSERT_EQ(children.size(), static_cast<std::size_t>(2 * fields + 2));
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(children[0], WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32A(dc, dialogs::kAverageCharWidthText, dialogs::kAverageCharWidthLength, &extent);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    const dialogs::DialogBase base = dialogs::AverageCharWidthFromExtent(extent.cx, extent.cy);
    const dialogs::PasswordDialogLayout layout =
        fields == 1 ? dialogs::OneFieldLayout(base) : dialogs::TwoFieldLayout(base);
    RECT client{};
    GetClientRect(box, &client);
    EXPECT_EQ(client.right, layout.clientWidth);
    EXPECT_EQ(client.bottom, layout.clientHeight);
    auto expectAt = [](HWND control, const dialogs::Rect& r, bool sized) {
        const RECT now = RectInParent(control);
        EXPECT_EQ(now.left, r.left) << Name(control);
        EXPECT_EQ(now.top, r.top) << Name(control);
        if (sized) {
            EXPECT_EQ(now.right - now.left, r.width) << Name(control);
        }
    };
    for (int i = 0; i < fields; ++i) {
        expectAt(children[2 * i], layout.labels[i], false);
        expectAt(children[2 * i + 1], layout.fields[i], true);
    }
    expectAt(children[2 * fields], layout.ok, true);
    expectAt(children[2 * fields + 1], layout.cancel, true);
}

// The password dialogs as the user finds them: each moved to monitors of other DPI and back.
TEST(DpiLayout, ThePasswordDialogsMovedToMonitorsOfOtherDpi)
{
    const int dpi = ScreenDpi();
    for (int fields : {1, 2}) {
        SCOPED_TRACE(fields);
        const std::string caption = "Password " + std::to_string(fields);
        std::vector<int> checked;
        UserScript user({[&] {
                             HWND box = FindShownWindow(caption);
                             if (!box)
                                 return false;
                             const std::map<HWND, RECT> before = PlacesOfChildren(box);
                             // A label and a field each, OK and Cancel.
                             const int controls = 2 * fields + 2;
                             EXPECT_EQ(ExpectLaidOut(box, "at first").controls, controls);
                             HWND label = Children(box).at(0);
                             const int fontHeight = FontHeight(label);
                             int from = dpi;
                             for (int to : {192, 120, dpi}) {
                                 SCOPED_TRACE(to);
                                 const RECT suggested = MoveToDpi(box, from, to);
                                 ExpectMovedAndScaled(box, suggested, label, fontHeight, dpi, to);
                                 for (HWND c : Children(box))
                                     EXPECT_NEAR(FontHeight(c), MulDiv(fontHeight, to, dpi), 1) << Name(c);
                                 EXPECT_EQ(ExpectLaidOut(box, "moved", to).controls, controls);
                                 ExpectPasswordLayout(box, fields);
                                 checked.push_back(to);
                                 from = to;
                             }
                             ExpectPlacedAsBefore(before);
                             return true;
                         },
                         [&] {
                             PressKey(FindShownWindow(caption), VK_ESCAPE);
                             return true;
                         }});
        std::string first, second;
        if (fields == 1)
            dialogs::PasswordPrompt(caption, "Enter password:", first, '*');
        else
            dialogs::NewPasswordPrompt(caption, "Enter password:", "Confirm password:", first, second, '*');
        EXPECT_TRUE(user.Finished());
        EXPECT_EQ(checked, (std::vector<int>{192, 120, dpi}));
    }
}

}  // namespace
