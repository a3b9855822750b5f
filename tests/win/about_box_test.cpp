// The About box on screen under Wine: where its controls stand for the measured font, how
// it closes, one box at a time, and what its links hand to the shell.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/about_box.h"
#include "dialogs/product.h"
#include "platform/win32/system_win32.h"
#include "platform/win32/ui/application.h"
#include "tests/win/user_script.h"

namespace {

// 52 letters: their total width divided by 52 is the average letter width from which the layout
// test derives its horizontal unit.
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The open box as the user sees it: its children in creation order, the icon inside the panel.
struct Opened {
    HWND window = nullptr;
    HWND panel = nullptr, icon = nullptr, title = nullptr, version = nullptr, date = nullptr;
    HWND authorCaption = nullptr, author = nullptr, homeCaption = nullptr, home = nullptr;
    HWND mailCaption = nullptr, mail = nullptr, ok = nullptr;
};

// The step returns false while no box is shown. A box with the wrong number of children records a
// failure and still ends the step, leaving the control handles null. It writes through a
// reference, so d must outlive the script.
UserScript::Step FindBox(Opened& d)
{
    return [&d] {
        d = Opened{};
        d.window = FindShownWindow("About");
        if (!d.window)
            return false;
        const std::vector<HWND> c = Children(d.window);
        EXPECT_EQ(c.size(), 11u);
        if (c.size() != 11)
            return true;
        // The order must match the order in which the box creates its children, since each slot is
        // filled by index. The icon is missing here because it is a child of the panel, not of the
        // box.
        HWND* slots[] = {&d.panel, &d.title,       &d.version, &d.date, &d.authorCaption, &d.author, &d.homeCaption,
                         &d.home,  &d.mailCaption, &d.mail,    &d.ok};
        for (std::size_t i = 0; i < c.size(); ++i)
            *slots[i] = c[i];
        const std::vector<HWND> inPanel = Children(d.panel);
        d.icon = inPanel.empty() ? nullptr : inPanel.front();
        return true;
    };
}

// Turns a plain action into a step that is finished after its first run.
UserScript::Step Do(std::function<void()> action)
{
    return [action] {
        action();
        return true;
    };
}

// Every visible top-level window of this thread captioned "About".
int ShownBoxes()
{
    int count = 0;
    // The callback has to be a plain function pointer, so the lambda captures nothing and reaches
    // the count through the LPARAM. Returning TRUE keeps the enumeration going to the last window.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM counter) {
            if (IsWindowVisible(window) && TextOf(window) == "About")
                ++*reinterpret_cast<int*>(counter);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// The targets the box hands to the shell, instead of opening them.
class ShellTargets {
public:
    // targets is declared before previous_, so it already exists when the function that appends to
    // it is installed. That function holds this object's address, and the destructor puts the
    // earlier function back before targets goes away.
    ShellTargets()
        : previous_(platform::SetShellOpenFunction([this](const std::string& target) { targets.push_back(target); }))
    {
    }
    ~ShellTargets() { platform::SetShellOpenFunction(previous_); }

    std::vector<std::string> targets;

private:
    platform::ShellOpenFunction previous_;
};

// A font of the form font's face at this size, as the box makes its own.
HFONT NewFont(int pointSize, LONG weight)
{
    // Starts from the form font, so face and character set carry over and only size and weight
    // change. The caller owns the returned font and must delete it.
    LOGFONTA lf{};
    GetObjectA(ui::Font::FormDefault().Handle(), sizeof lf, &lf);
    HDC screen = GetDC(nullptr);
    // A negative height asks for character height without internal leading. At 96 dpi, 9 points
    // give -12 and 14 points give -19 (18.67 rounded).
    lf.lfHeight = -MulDiv(pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    // Width 0 lets GDI pick the width that suits the new height; the width of the form font would
    // distort the letters.
    lf.lfWidth = 0;
    lf.lfWeight = weight;
    return CreateFontIndirectA(&lf);
}

// Text size in pixels on the screen's DC. The old font is selected back before the release, so the
// caller can delete its font afterwards.
SIZE Extent(HFONT font, const std::string& text)
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPointA(screen, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return size;
}

// Asks the control for its font handle and reads the description behind it. A control that reports
// no font leaves the structure zeroed.
LOGFONTA FontOf(HWND control)
{
    LOGFONTA lf{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    return lf;
}

// The text colour the box gives a label when it paints.
COLORREF TextColorOf(HWND box, HWND label)
{
    // The box sets the label's colour in whatever DC comes with WM_CTLCOLORSTATIC, so a scratch
    // memory DC is enough to read it back without any painting.
    HDC dc = CreateCompatibleDC(nullptr);
    SendMessageA(box, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
    const COLORREF color = GetTextColor(dc);
    DeleteDC(dc);
    return color;
}

void ExpectRect(const RECT& r, int left, int top, int width, int height, const char* what)
{
    EXPECT_EQ(r.left, left) << what;
    EXPECT_EQ(r.top, top) << what;
    EXPECT_EQ(r.right - r.left, width) << what;
    EXPECT_EQ(r.bottom - r.top, height) << what;
}

// Recomputes the whole layout from measured text and compares it with the rectangles of the real
// controls, so the expectations hold for whatever font and resolution the system has.
TEST(AboutBox, ControlsStandWhereTheUnitsOfItsFontPutThem)
{
    ui::App().SetTitle("Vardex");
    HFONT font = NewFont(9, FW_NORMAL);
    HFONT bold = NewFont(9, FW_BOLD);
    HFONT title = NewFont(14, FW_BOLD);
    const SIZE letters = Extent(font, kLetters);
    const int baseX = letters.cx / 52;
    const int baseY = letters.cy;
    // Dialog-style units: a quarter of the average letter width across, an eighth of the letter
    // height down. With baseX 6 and baseY 13, x(8) is 12, x(36) is 54 and y(112) is 182. MulDiv
    // rounds to nearest, so x(1) is 2, not 1.
    auto x = [&](int n) { return MulDiv(n, baseX, 4); };
    auto y = [&](int n) { return MulDiv(n, baseY, 8); };

    Opened d;
    RECT client{};
    // panel, icon (in the panel), title, version, date, author caption, author, home caption,
    // home, mail caption, mail, OK
    std::vector<RECT> r;
    HCURSOR linkCursor = nullptr;
    bool okFocused = false;
    {
        // The steps run while ShowAboutBox is blocking. Everything is measured into locals there,
        // because the windows are gone once the call returns. The Enter step must come last, since
        // it ends the box.
        UserScript user({FindBox(d), Do([&] {
                             GetClientRect(d.window, &client);
                             for (HWND c : {d.panel, d.icon, d.title, d.version, d.date, d.authorCaption, d.author,
                                            d.homeCaption, d.home, d.mailCaption, d.mail, d.ok})
                                 r.push_back(RectInParent(c));
                             okFocused = GetFocus() == d.ok;
                             // Sending WM_SETCURSOR directly makes the link choose its cursor
                             // without moving the real mouse.
                             SendMessageA(d.home, WM_SETCURSOR, reinterpret_cast<WPARAM>(d.home),
                                          MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                             linkCursor = GetCursor();
                         }),
                         Do([&] { PressKey(d.ok, VK_RETURN); })});
        dialogs::ShowAboutBox();
        EXPECT_TRUE(user.Finished());
    }
    // Stops here if the measuring step never ran, before the fixed indexes below read past the
    // end.
    ASSERT_EQ(r.size(), 12u);

    const int panel = x(36);
    const int captionLeft = x(8) + 20;
    // A quarter letter to spare for every label; the values right of the panel and clear of
    // the widest caption.
    const int slack = std::max(1, x(1));
    int widestCaption = 0;
    for (const char* text : {"Author :", "Home :", "EMail :"})
        widestCaption = std::max<int>(widestCaption, Extent(font, text).cx + slack);
    // The larger of two limits wins. With baseX 6, the panel asks for 12 + 54 + 12 = 78. A widest
    // caption of 45 pixels plus 2 spare asks for 32 + 47 + 3 = 82, so the values start at 82.
    const int valueLeft = std::max(x(8) + panel + x(8), captionLeft + widestCaption + x(2));
    const int iconSize = GetSystemMetrics(SM_CXICON);
    const int lineHeight = Extent(font, "A").cy;
    ExpectRect(r[0], x(8), y(8), panel, panel, "panel");
    // Relative to the panel, not the box: a 32-pixel icon in a 54-pixel panel stands at 11, 11.
    ExpectRect(r[1], (panel - iconSize) / 2, (panel - iconSize) / 2, iconSize, iconSize, "icon");
    // A label stands at its units and holds its whole text with a quarter letter to spare.
    auto expectLabel = [&](const RECT& got, int left, int top, SIZE text, const char* what) {
        ExpectRect(got, left, top, text.cx + slack, lineHeight, what);
    };
    // The title is checked apart from the other labels because its height comes from its own
    // 14-point font.
    ExpectRect(r[2], valueLeft, y(8), Extent(title, "Vardex").cx + slack, Extent(title, "Vardex").cy, "title");
    expectLabel(r[3], valueLeft, y(24), Extent(bold, dialogs::kVersionText), "version");
    expectLabel(r[4], valueLeft, y(32), Extent(bold, dialogs::kReleaseDate), "date");
    expectLabel(r[5], captionLeft, y(46), Extent(font, "Author :"), "author caption");
    expectLabel(r[6], valueLeft, y(46), Extent(font, dialogs::kAuthor), "author");
    expectLabel(r[7], captionLeft, y(56), Extent(font, "Home :"), "home caption");
    expectLabel(r[8], valueLeft, y(56), Extent(font, dialogs::kHomePage), "home");
    expectLabel(r[9], captionLeft, y(66), Extent(font, "EMail :"), "mail caption");
    expectLabel(r[10], valueLeft, y(66), Extent(font, dialogs::kSupportMail), "mail");
    for (int caption : {5, 7, 9})
        EXPECT_LT(r[caption].right, valueLeft) << "a caption touches its value";

    // The widest right edge is collected without the spare quarter letter, which is added once to
    // the client width below.
    int widest = valueLeft + Extent(title, "Vardex").cx;
    for (const char* text : {dialogs::kVersionText, dialogs::kReleaseDate})
        widest = std::max<int>(widest, valueLeft + Extent(bold, text).cx);
    for (const char* text : {dialogs::kAuthor, dialogs::kHomePage, dialogs::kSupportMail})
        widest = std::max<int>(widest, valueLeft + Extent(font, text).cx);
    const int clientWidth = widest + slack + x(8);
    EXPECT_EQ(client.right, clientWidth);
    EXPECT_EQ(client.bottom, y(112));
    // Centred across, with 8 units left under it. With baseY 13 the top is 182 - 23 - 13 = 146.
    // MulDiv rounds a half up where plain division would drop it: 147 spare pixels give 74, not
    // 73.
    ExpectRect(r[11], MulDiv(clientWidth - panel, 1, 2), y(112) - y(14) - y(8), panel, y(14), "OK");

    EXPECT_TRUE(okFocused);
    // Comparing handles works because the predefined cursors are shared: each load returns the
    // same handle.
    EXPECT_EQ(linkCursor, LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
    DeleteObject(font);
    DeleteObject(bold);
    DeleteObject(title);
}

// Reads font and colour of the nine labels from the open box, then compares them row by row. The
// order of the handles in the script and of the rows in looks must stay the same.
TEST(AboutBox, LooksAsItsRowsSay)
{
    Opened d;
    struct Look {
        COLORREF color;
        LONG height;
        LONG weight;
        bool underline;
    };
    std::vector<std::pair<LOGFONTA, COLORREF>> seen;
    {
        UserScript user({FindBox(d), Do([&] {
                             for (HWND c : {d.title, d.version, d.date, d.authorCaption, d.author, d.homeCaption,
                                            d.home, d.mailCaption, d.mail})
                                 seen.emplace_back(FontOf(c), TextColorOf(d.window, c));
                         }),
                         Do([&] { PressKey(d.ok, VK_RETURN); })});
        dialogs::ShowAboutBox();
    }
    ASSERT_EQ(seen.size(), 9u);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const LONG nine = -MulDiv(9, dpi, 72);
    const LONG fourteen = -MulDiv(14, dpi, 72);
    // Plain text follows the user's system colour, so it is looked up, while the title, captions
    // and links have fixed colours.
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    const COLORREF purple = RGB(128, 0, 128), maroon = RGB(128, 0, 0), blue = RGB(0, 0, 255);
    // title, version, date, author caption, author, home caption, home, mail caption, mail
    const Look looks[] = {{purple, fourteen, FW_BOLD, false}, {text, nine, FW_BOLD, false},
                          {text, nine, FW_BOLD, false},       {maroon, nine, FW_NORMAL, false},
                          {text, nine, FW_NORMAL, false},     {maroon, nine, FW_NORMAL, false},
                          {blue, nine, FW_NORMAL, true},      {maroon, nine, FW_NORMAL, false},
                          {blue, nine, FW_NORMAL, true}};
    const std::string face = [] {
        LOGFONTA lf{};
        GetObjectA(ui::Font::FormDefault().Handle(), sizeof lf, &lf);
        return std::string(lf.lfFaceName);
    }();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("label " + std::to_string(i));
        const LOGFONTA& lf = seen[i].first;
        EXPECT_EQ(seen[i].second, looks[i].color);
        EXPECT_EQ(lf.lfHeight, looks[i].height);
        EXPECT_EQ(lf.lfWeight, looks[i].weight);
        EXPECT_EQ(lf.lfUnderline != 0, looks[i].underline);
        // One side is a std::string, so the characters are compared and not the addresses.
        EXPECT_EQ(face, lf.lfFaceName);
    }
}

TEST(AboutBox, EscLeavesItOpenAndEnterClosesIt)
{
    Opened d;
    // Starts false, so the test also fails if the script never gets to the step that looks.
    bool openAfterEsc = false;
    {
        UserScript user({FindBox(d), Do([&] { PressKey(GetFocus(), VK_ESCAPE); }),
                         Do([&] { openAfterEsc = IsWindowVisible(d.window) != FALSE; }),
                         Do([&] { PressKey(GetFocus(), VK_RETURN); })});
        dialogs::ShowAboutBox();
        EXPECT_TRUE(user.Finished());
    }
    EXPECT_TRUE(openAfterEsc);
    EXPECT_TRUE(d.window);
    // The handle is kept after the call to show that the window was destroyed and not just hidden.
    EXPECT_FALSE(IsWindow(d.window)) << "the box outlived its call";
}

void CALLBACK SecondRequest(HWND, UINT, UINT_PTR timer, DWORD)
{
    // The timer is periodic and the call below runs messages until its box closes, so the timer
    // must be stopped first or it would ask for yet another box.
    KillTimer(nullptr, timer);
    dialogs::ShowAboutBox();
}

// The second request comes from a timer, inside the message loop of the first box, so the script's
// step can return at once instead of being stuck in the nested call. The outer ShowAboutBox
// returns only after both boxes are done.
TEST(AboutBox, ASecondRequestClosesTheOpenBoxFirst)
{
    Opened first, second;
    int shownWithTheSecond = 0;
    // Starts true, the failing value, so a script that stops early cannot pass.
    bool firstShown = true;
    {
        UserScript user({FindBox(first), Do([] { SetTimer(nullptr, 0, 10, SecondRequest); }),
                         [&] {
                             HWND shown = FindShownWindow("About");
                             // Keeps waiting while nothing is shown or the first box is still the
                             // one found; only a different window counts as the second box.
                             if (!shown || shown == first.window)
                                 return false;
                             shownWithTheSecond = ShownBoxes();
                             firstShown = IsWindowVisible(first.window) != FALSE;
                             return true;
                         },
                         FindBox(second), Do([&] { PressKey(second.ok, VK_RETURN); })});
        dialogs::ShowAboutBox();
        EXPECT_TRUE(user.Finished());
    }
    EXPECT_EQ(shownWithTheSecond, 1);
    EXPECT_FALSE(firstShown);
    EXPECT_NE(first.window, second.window);
    EXPECT_FALSE(IsWindow(first.window));
    EXPECT_FALSE(IsWindow(second.window));
    EXPECT_EQ(ShownBoxes(), 0);
}

TEST(AboutBox, LinksHandTheirAddressesToTheShell)
{
    // The title belongs to the application object that the tests share, so it is put back once the
    // box has closed.
    const std::string title = ui::App().Title();
    ui::App().SetTitle("Vardex & Co 2");
    ShellTargets shell;
    Opened d;
    {
        UserScript user({FindBox(d), Do([&] { ClickMouse(d.home); }), Do([&] { ClickMouse(d.mail); }),
                         Do([&] { PressKey(d.ok, VK_RETURN); })});
        dialogs::ShowAboutBox();
        EXPECT_TRUE(user.Finished());
    }
    ui::App().SetTitle(title);
    // Both clicks must arrive in order, and the title is expected in the subject as it stands,
    // with its spaces and ampersand.
    EXPECT_EQ(shell.targets,
              (std::vector<std::string>{dialogs::kHomePage, std::string("mailto:") + dialogs::kSupportMail +
                                                                "?subject=Support: Vardex & Co 2"}));
}

}  // namespace
