// The toolkit's choice, text, picker and bar controls, actions and menus, the tray icon and
// the application's window, driven as a user drives them: clicks as the system sends them,
// keys into the focused control. Values the program sets fire no events.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/shortcut.h"
#include "platform/win32/ui/actions.h"
#include "platform/win32/ui/application.h"
#include "platform/win32/ui/bars.h"
#include "platform/win32/ui/choice_controls.h"
#include "platform/win32/ui/form.h"
#include "platform/win32/ui/hot_key.h"
#include "platform/win32/ui/panel.h"
#include "platform/win32/ui/pickers.h"
#include "platform/win32/ui/text_controls.h"
#include "platform/win32/ui/timer.h"
#include "platform/win32/ui/tray_icon.h"
#include "tests/support/input.h"
#include "tests/support/pixels.h"
#include "tests/win/user_script.h"

namespace {

// Handles what is queued and what arrives meanwhile, for a short while: input sent through
// SendInput reaches the queue a little later.
void Pump(DWORD ms = 100)
{
    // The queue is handled at least once, even for 0 ms. The unsigned difference stays right when
    // the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
    const DWORD start = GetTickCount();
    do {
        ui::App().PumpMessages();
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

// Pumps until the condition holds or a generous limit passes; no timing is asserted.
template <typename Condition>
bool PumpUntil(Condition condition)
{
    // The condition is tested before any message is handled, so one that already holds returns at
    // once. False means that more than 5000 ms have passed, and callers wrap the result in
    // EXPECT_TRUE.
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > 5000)
            return false;
        ui::App().PumpMessages();
        Sleep(5);
    }
    return true;
}

// Real keyboard input: the modifiers held while the key is pressed and released.
void SendKeys(std::vector<WORD> modifiers, WORD key)
{
    // Modifiers go down in the given order and come up in reverse. For Ctrl and Shift with F5 the
    // events are Ctrl down, Shift down, F5 down, F5 up, Shift up, Ctrl up.
    std::vector<INPUT> inputs;
    for (WORD m : modifiers)
        inputs.push_back(KeyInput(m, false));
    inputs.push_back(KeyInput(key, false));
    inputs.push_back(KeyInput(key, true));
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        inputs.push_back(KeyInput(*m, true));
    // One call inserts the whole sequence, so no other input can fall between a modifier and its
    // key. The events go to whichever window has the focus, so a test must give its control the
    // focus first.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// A shown, active form whose controls take real input.
class ShownForm : public ui::Form {
public:
    ShownForm()
    {
        // The size is set before centring, because the position depends on it. The pump at the end
        // lets the messages of showing and activation through before a test sends input.
        SetCaption("Controls test");
        SetClientSize(480, 360);
        CenterOnScreen();
        Show();
        Pump(50);
    }
};

// A left click at a point of a control's client area, as the mouse sends it.
void ClickAt(HWND control, POINT at)
{
    // The point is in client coordinates, x in the low word and y in the high one. The messages go
    // straight to the window procedure, so the cursor does not move and a window lying on top does
    // not get in the way.
    const LPARAM where = MAKELPARAM(at.x, at.y);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageA(control, WM_LBUTTONUP, 0, where);
}

POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// IsWindowVisible also answers false when a parent is hidden, so this tells something about the
// control only while its form is shown.
bool Shows(const ui::Control& control) { return IsWindowVisible(control.Handle()) != FALSE; }

// ---- Check boxes, radio groups, drop-down lists

TEST(CheckBox, TheUsersClickFiresOnClickAndTheProgramsValueDoesNot)
{
    ShownForm form;
    ui::CheckBox& box = form.Add<ui::CheckBox>("Lock at start-up");
    box.SetBounds(10, 10, 200, 20);
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };

    box.SetChecked(true);
    EXPECT_TRUE(box.Checked());
    box.SetChecked(false);
    EXPECT_EQ(clicks, 0);

    // BM_CLICK makes the button go through a press and a release and notify its parent before
    // SendMessage returns, so the count can be checked without pumping.
    SendMessageA(box.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(box.Checked()) << "OnClick sees the box already changed";

    // Space works the button that has the focus. This second toggle takes the box from checked
    // back to unchecked.
    box.SetFocus();
    PressKey(box.Handle(), VK_SPACE);
    Pump();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(box.Checked());
}

TEST(RadioGroup, ClickChoosesOneItemAndFiresOnlyOnAChange)
{
    ShownForm form;
    ui::RadioGroup& group =
        form.Add<ui::RadioGroup>("When the time is up", std::vector<std::string>{"Lock", "Warn", "Shut down"});
    group.SetBounds(10, 10, 200, 90);
    int clicks = 0;
    group.OnClick = [&] { ++clicks; };
    ASSERT_EQ(group.ItemCount(), 3);
    // -1 stands for no choice, which is how a new group starts.
    EXPECT_EQ(group.SelectedIndex(), -1);

    group.SetSelectedIndex(1);
    EXPECT_EQ(group.SelectedIndex(), 1);
    EXPECT_EQ(clicks, 0);

    // The choice moves from item 1, set by the program, to item 2. Button 1 must clear itself,
    // since the group holds one choice at a time.
    SendMessageA(group.Button(2).Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(group.SelectedIndex(), 2);
    EXPECT_FALSE(group.Button(1).Checked());
    SendMessageA(group.Button(2).Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1) << "the same item again is no change";

    // The buttons stand inside the box, one below the other.
    const RECT box = group.BoundsRect();
    // Starting from the box's top makes the first button lie strictly below that edge; after that
    // each button is measured against the one before it.
    int previousTop = box.top;
    for (int i = 0; i < group.ItemCount(); ++i) {
        SCOPED_TRACE(i);
        const RECT r = group.Button(i).BoundsRect();
        EXPECT_GT(r.top, previousTop);
        EXPECT_GE(r.left, box.left);
        EXPECT_LE(r.right, box.right);
        EXPECT_LE(r.bottom, box.bottom);
        previousTop = r.top;
    }
}

TEST(ComboBox, ChoosesByIndexOrExactTextAndFiresOnlyForTheUser)
{
    ShownForm form;
    ui::ComboBox& combo = form.Add<ui::ComboBox>();
    combo.SetBounds(10, 10, 150, 21);
    int changes = 0;
    combo.OnChange = [&] { ++changes; };
    combo.SetItems({"One", "Two", "Three"});
    EXPECT_EQ(combo.Items(), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(combo.SelectedIndex(), -1);
    EXPECT_EQ(combo.Text(), "");

    // The rows build on each other: "three" must clear the "Two" chosen before it, and the empty
    // text must clear "Three". The system's own exact search in a combo box ignores case, so it
    // would not be enough for the "three" row.
    const struct {
        const char* set;
        int index;
        const char* text;
    } cases[] = {{"Two", 1, "Two"}, {"three", -1, ""}, {"Three", 2, "Three"}, {"", -1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        combo.SetText(c.set);
        EXPECT_EQ(combo.SelectedIndex(), c.index);
        EXPECT_EQ(combo.Text(), c.text);
    }
    combo.SetSelectedIndex(0);
    EXPECT_EQ(combo.Text(), "One");
    EXPECT_EQ(changes, 0);

    // The closed list takes the arrow keys.
    combo.SetFocus();
    // From item 0 the down arrow chooses item 1 without opening the list, and as the user's doing
    // it fires the event that the program's calls above did not.
    PressKey(combo.Handle(), VK_DOWN);
    Pump();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo.SelectedIndex(), 1);
    EXPECT_EQ(combo.Text(), "Two");
    // The list drops below the box: the window is taller than the box shows.
    RECT dropped{};
    // The message gives the rectangle of the dropped-down state without opening the list. More
    // than three times the box's height leaves room for the box and its three items.
    SendMessageA(combo.Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_GT(dropped.bottom - dropped.top, 3 * combo.Height());
}

// ---- MultiLineEdit and UpDownEdit

TEST(MultiLineEdit, LinesEndAtCrLfLoneCrOrLoneLfWithoutAnEmptyLastLine)
{
    ShownForm form;
    ui::MultiLineEdit& edit = form.Add<ui::MultiLineEdit>();
    edit.SetBounds(10, 10, 200, 100);
    int changes = 0;
    edit.OnChange = [&] { ++changes; };

    // CR LF counts as one break, but only in that order: in "a\n\rb" the LF ends "a" and the CR
    // ends an empty line. A break ends a line and does not open one, so "one\r\n\r\n" has two
    // lines and "\r\n" has one.
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo", {"one", "two"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\r\n\r\n", {"one", ""}},
        {"\r\n", {""}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        // PrintToString escapes the control characters, so a failing row can be told from the
        // others in the output.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        edit.SetText(c.text);
        EXPECT_EQ(edit.Lines(), c.lines);
    }

    // The empty second line and the leading spaces must survive the way into the control and back.
    // SetLines puts CR LF between the lines and none after the last.
    const std::vector<std::string> lines{"Access log", "", "  indented", "last"};
    edit.SetLines(lines);
    EXPECT_EQ(edit.Text(), "Access log\r\n\r\n  indented\r\nlast");
    EXPECT_EQ(edit.Lines(), lines);
    EXPECT_EQ(changes, 0);

    edit.SetFocus();
    TypeChars(edit.Handle(), "x");
    Pump();
    EXPECT_EQ(changes, 1);
    // Enter in a multi-line edit starts a line instead of pressing a default button.
    SendKeys({}, VK_RETURN);
    Pump();
    // The new break must have text after it to raise the count: Enter after an "x" typed at the
    // start splits "xAccess log" in two and makes five lines of four. A break at the very end
    // would add none, as the table above shows.
    EXPECT_EQ(edit.Lines().size(), lines.size() + 1);
    EXPECT_EQ(changes, 2);
}

TEST(UpDownEdit, ArrowsStepWithinTheRangeAndFireOnChange)
{
    ShownForm form;
    // The arguments are the minimum, the maximum and the starting value.
    ui::UpDownEdit& spin = form.Add<ui::UpDownEdit>(1, 10, 9);
    spin.SetBounds(10, 10, 80, 21);
    int changes = 0;
    spin.OnChange = [&] { ++changes; };
    EXPECT_EQ(spin.Text(), "9");

    // The arrows sit at the right end of the bounds.
    const RECT edit = spin.BoundsRect();
    // The control consists of two windows sharing the 80 pixels from 10 to 90: the edit, which
    // BoundsRect reports, ends where the arrows begin, and the arrows end at 90.
    RECT arrows = RectInParent(spin.UpDownHandle());
    EXPECT_EQ(edit.left, 10);
    EXPECT_EQ(edit.right, arrows.left);
    EXPECT_EQ(arrows.right, 90);

    spin.SetFocus();
    PressKey(spin.Handle(), VK_UP);
    Pump();
    EXPECT_EQ(spin.Text(), "10");
    EXPECT_EQ(changes, 1);
    PressKey(spin.Handle(), VK_UP);
    Pump();
    EXPECT_EQ(spin.Text(), "10") << "the maximum holds";

    // The count is taken afresh here, because the test leaves open whether the press at the
    // maximum raised an event.
    const int beforeClicks = changes;
    spin.SetText("2");
    EXPECT_EQ(changes, beforeClicks);
    // The lower arrow, clicked twice with the mouse: 2, 1, then the minimum holds.
    RECT client{};
    GetClientRect(spin.UpDownHandle(), &client);
    // The two arrows are stacked, so three quarters of the height is the middle of the lower one.
    const POINT lower{client.right / 2, client.bottom * 3 / 4};
    ClickAt(spin.UpDownHandle(), lower);
    Pump();
    EXPECT_EQ(spin.Text(), "1");
    ClickAt(spin.UpDownHandle(), lower);
    Pump();
    EXPECT_EQ(spin.Text(), "1");
    EXPECT_GT(changes, beforeClicks);

    // Typed text is not held to the range: the text is what counts.
    spin.SetText("");
    // The range ends at 10, yet 42 must stay as typed. Whoever reads the text has to check the
    // range.
    TypeChars(spin.Handle(), "42");
    Pump();
    EXPECT_EQ(spin.Text(), "42");
}

TEST(UpDownEdit, DigitsOnlyAndAMaximumLengthHoldWhatTheUserTypes)
{
    ShownForm form;
    ui::UpDownEdit& spin = form.Add<ui::UpDownEdit>(15, 65535, 15);
    spin.SetBounds(10, 10, 80, 21);
    EXPECT_FALSE(spin.DigitsOnly());
    spin.SetDigitsOnly(true);
    spin.SetMaxLength(5);
    EXPECT_TRUE(spin.DigitsOnly());
    EXPECT_EQ(spin.MaxLength(), 5);

    // Refused characters drop out and the rest goes on: "4a2" leaves "42" and "-7" leaves "7". The
    // limit of five characters cuts "1234567" to "12345", while "65535", the maximum, just fits.
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {{"4a2", "42"}, {"-7", "7"}, {"1234567", "12345"}, {"65535", "65535"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Typing adds to what is there, so each row starts from an empty field.
        spin.SetText("");
        spin.SetFocus();
        TypeChars(spin.Handle(), c.typed);
        Pump(30);
        EXPECT_EQ(spin.Text(), c.shown);
    }

    // Taken back, letters come through again.
    spin.SetDigitsOnly(false);
    // Only the digits rule was taken back. The limit of five characters still stands, and "4a" is
    // within it.
    spin.SetText("");
    TypeChars(spin.Handle(), "4a");
    Pump(30);
    EXPECT_EQ(spin.Text(), "4a");
}

TEST(CompositeControls, CarryTheirPartsAlongWhenHiddenOrDisabled)
{
    ShownForm form;
    ui::UpDownEdit& spin = form.Add<ui::UpDownEdit>(0, 100, 5);
    spin.SetBounds(10, 10, 80, 21);
    ui::RadioGroup& group = form.Add<ui::RadioGroup>("Mode", std::vector<std::string>{"A", "B"});
    group.SetBounds(10, 40, 150, 70);

    // The arrows are a window separate from the edit, so hiding or disabling the edit's window
    // alone would leave them on screen and working. The control has to pass both states on to its
    // parts.
    spin.SetVisible(false);
    group.SetVisible(false);
    EXPECT_FALSE(spin.Visible());
    EXPECT_FALSE(IsWindowVisible(spin.UpDownHandle()));
    EXPECT_FALSE(Shows(group.Button(0)));
    EXPECT_FALSE(Shows(group.Button(1)));

    spin.SetVisible(true);
    group.SetVisible(true);
    EXPECT_TRUE(IsWindowVisible(spin.UpDownHandle()));
    EXPECT_TRUE(Shows(group.Button(1)));

    spin.SetEnabled(false);
    group.SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(spin.UpDownHandle()));
    EXPECT_FALSE(group.Button(0).Enabled());
    spin.SetEnabled(true);
    group.SetEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(spin.UpDownHandle()));
    EXPECT_TRUE(group.Button(0).Enabled());
}

// ---- Time picker and hot-key field

TEST(TimePicker, KeepsTheDateAndTakesTheTimeOfDay)
{
    ShownForm form;
    ui::TimePicker& picker = form.Add<ui::TimePicker>();
    picker.SetBounds(10, 10, 100, 21);
    int changes = 0;
    picker.OnChange = [&] { ++changes; };

    // The whole part is the date and the fraction the time of day: 45000.25 is 06:00, 45000.0
    // midnight, 12.75 is 18:00 and the last one 12:00:30. The tolerance of 0.5 / 86400000 day is
    // half a millisecond.
    const double values[] = {45000.25, 45000.0, 12.75, 45123.5 + 30.0 / 86400};
    for (double value : values) {
        SCOPED_TRACE(value);
        picker.SetDateTime(value);
        EXPECT_NEAR(picker.DateTime(), value, 0.5 / 86400000);
    }
    EXPECT_EQ(changes, 0);

    // The user clicks the hour and steps it with the up arrow key.
    picker.SetDateTime(45000.25);
    picker.SetFocus();
    Pump(50);
    RECT r{};
    GetClientRect(picker.Handle(), &r);
    // Five pixels from the left edge lies in the hour, the leftmost field, and the click selects
    // it for the arrow key. One step takes 06:00 to 07:00, so 45000.25 becomes 45000 + 7/24 with
    // the date unchanged.
    ClickAt(picker.Handle(), POINT{5, r.bottom / 2});
    PressKey(picker.Handle(), VK_UP);
    Pump();
    EXPECT_EQ(changes, 1);
    EXPECT_NEAR(picker.DateTime(), 45000.0 + 7.0 / 24, 0.5 / 86400000) << "07:00 on the same day";
}

TEST(HotKeyField, TakesCombinationsAsPressedAndAddsAltToABareKeyOrShift)
{
    ShownForm form;
    ui::HotKeyField& field = form.Add<ui::HotKeyField>();
    field.SetBounds(10, 10, 150, 21);
    ui::Edit& other = form.Add<ui::Edit>("");
    other.SetBounds(10, 40, 150, 21);
    int exits = 0;
    field.OnExit = [&] { ++exits; };

    // A value holds the virtual key code in its low byte and the modifiers as bits above it. Zero
    // is the empty field.
    field.SetValue(platform::kCtrlBit | platform::kAltBit | 'V');
    EXPECT_EQ(field.Value(), platform::kCtrlBit | platform::kAltBit | 'V');
    field.SetValue(0);
    EXPECT_EQ(field.Value(), 0);

    // Combinations with Ctrl stay as pressed. A bare K becomes Alt+K, and so does Shift+K: Alt
    // takes the place of Shift there, so the expected value has no Shift bit.
    const struct {
        std::vector<WORD> held;
        WORD key;
        std::uint16_t value;
    } cases[] = {
        {{VK_CONTROL}, VK_OEM_3, std::uint16_t(0x4000 | 0xC0)},
        {{VK_CONTROL, VK_SHIFT}, VK_F5, std::uint16_t(platform::kCtrlBit | platform::kShiftBit | VK_F5)},
        {{}, 'K', std::uint16_t(platform::kAltBit | 'K')},
        {{VK_SHIFT}, 'K', std::uint16_t(platform::kAltBit | 'K')},
    };
    field.SetFocus();
    Pump(50);
    // The keys below go to the window with the focus. Without it they would land elsewhere, so the
    // test stops here.
    ASSERT_EQ(GetFocus(), field.Handle());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        SendKeys(c.held, c.key);
        Pump();
        EXPECT_EQ(field.Value(), c.value);
    }
    EXPECT_EQ(exits, 0);

    // Moving the focus notifies the window losing it before SetFocus returns, so the exit is
    // counted without pumping. None was counted while the keys went into the field.
    other.SetFocus();
    EXPECT_EQ(exits, 1);
}

TEST(HotKeyText, NamesTheKeysOfTheKeyboardInUse)
{
    // The backquote and slash names are those of a US keyboard layout; the test expects that
    // layout to be in use. A code without a key name gives an empty text.
    EXPECT_EQ(platform::HotKeyText(platform::kShortCutCtrlBackquote), "Ctrl+`");
    EXPECT_EQ(platform::HotKeyText(platform::kShortCutF2), "F2");
    EXPECT_EQ(platform::HotKeyText(platform::kShortCutCtrlF1), "Ctrl+F1");
    EXPECT_EQ(platform::KeyName(VK_OEM_2), "/");
    EXPECT_EQ(platform::KeyName(0x07), "");
}

// ---- Tab control, status bar, toolbar

std::vector<int> TabPages(HWND tabs)
{
    // The control keeps each tab's page index in the item's lParam. Reading it back shows which
    // page stands at which position, and the two differ once a tab is hidden.
    std::vector<int> pages;
    const int count = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TCITEMA item{};
        item.mask = TCIF_PARAM;
        SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        pages.push_back(static_cast<int>(item.lParam));
    }
    return pages;
}

TEST(TabControl, ShowsOnlyTheActivePagesControlsAndKeepsPageIndexes)
{
    ShownForm form;
    ui::TabControl& pages = form.Add<ui::TabControl>();
    pages.SetBounds(5, 5, 470, 350);
    int changes = 0;
    pages.OnChange = [&] { ++changes; };
    const int general = pages.AddPage("General");
    const int times = pages.AddPage("Times");
    const int log = pages.AddPage("Log");
    ASSERT_EQ(pages.PageCount(), 3);
    std::vector<ui::Edit*> edits;
    for (int page : {general, times, log}) {
        edits.push_back(&form.Add<ui::Edit>(""));
        // The page indexes are 0, 1 and 2, so the edits stand at 60, 90 and 120 and do not
        // overlap.
        edits.back()->SetBounds(20, 60 + 30 * page, 100, 21);
        pages.AddToPage(page, *edits.back());
    }
    // A control the program hid stays hidden when its page comes forward.
    ui::Edit& hidden = form.Add<ui::Edit>("");
    hidden.SetVisible(false);
    pages.AddToPage(times, hidden);

    // The first page added is in front without a call, and AddToPage has already hidden the
    // controls given to the other pages.
    EXPECT_EQ(pages.ActivePage(), general);
    EXPECT_TRUE(Shows(*edits[0]));
    EXPECT_FALSE(Shows(*edits[1]));
    EXPECT_FALSE(Shows(*edits[2]));

    // A page change made by the program moves the controls just as a click does, but fires no
    // OnChange.
    pages.SetActivePage(times);
    EXPECT_FALSE(Shows(*edits[0]));
    EXPECT_TRUE(Shows(*edits[1]));
    EXPECT_FALSE(Shows(hidden));
    EXPECT_EQ(changes, 0);

    // The page area lies below the tabs, inside the control.
    const RECT area = pages.PageRect();
    const RECT bounds = pages.BoundsRect();
    // The distance of more than 10 pixels leaves room for the row of tabs.
    EXPECT_GT(area.top, bounds.top + 10);
    EXPECT_GE(area.left, bounds.left);
    EXPECT_LE(area.bottom, bounds.bottom);

    // Hiding the first tab keeps the pages' indexes.
    pages.SetTabVisible(general, false);
    EXPECT_FALSE(pages.TabVisible(general));
    // With the first tab gone, page 1 stands at position 0. That is why the control reports
    // selection 0 while ActivePage still gives 1.
    EXPECT_EQ(TabPages(pages.Handle()), (std::vector<int>{times, log}));
    EXPECT_EQ(pages.ActivePage(), times);
    EXPECT_EQ(SendMessageA(pages.Handle(), TCM_GETCURSEL, 0, 0), 0);

    // The user clicks the last tab.
    RECT tab{};
    // Position 1 is now the "Log" tab, whose page index is 2.
    SendMessageA(pages.Handle(), TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab));
    ClickAt(pages.Handle(), Center(tab));
    Pump();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pages.ActivePage(), log);
    EXPECT_TRUE(Shows(*edits[2]));
    EXPECT_FALSE(Shows(*edits[1]));

    pages.SetTabVisible(general, true);
    EXPECT_EQ(TabPages(pages.Handle()), (std::vector<int>{general, times, log}));
    // The tab returns to its old place at the front, so the selection moves from position 1 to 2
    // while the same page stays active.
    EXPECT_EQ(SendMessageA(pages.Handle(), TCM_GETCURSEL, 0, 0), 2);
    // The page in front losing its tab brings the next one forward.
    pages.SetTabVisible(log, false);
    // The page that lost its tab was the last one, so the search for the next goes round to the
    // first page and not back to "Times".
    EXPECT_EQ(pages.ActivePage(), general);
    EXPECT_TRUE(Shows(*edits[0]));
    EXPECT_FALSE(Shows(*edits[2]));
}

// Saves pixels as a 32-bit bottom-up BMP, for a person to look at.
void SaveBmp(const std::string& path, const Pixels& pixels, int width, int height)
{
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    // A negative height declares the top row as the first in the file, the order in which the
    // pixels are indexed below. Rows of 32-bit pixels need no padding, so they can be written in
    // one piece.
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, at byte 14 + 40 = 54. A picture of 480 by 360
    // makes a file of 54 + 480 * 360 * 4 = 691254 bytes.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size() * 4);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 4));
}

TEST(TabControl, ControlsOnPagesAndInGroupBoxesShowAndTakeClicks)
{
    ShownForm form;
    ui::TabControl& pages = form.Add<ui::TabControl>();
    pages.SetBounds(5, 5, 470, 350);
    const int page = pages.AddPage("General");
    pages.AddPage("Other");
    // Made after the tab control and the group box, so created below them in Z order.
    ui::GroupBox& box = form.Add<ui::GroupBox>("Password");
    box.SetBounds(15, 40, 300, 120);
    pages.AddToPage(page, box);
    ui::Edit& edit = form.Add<ui::Edit>("");
    edit.SetBounds(30, 70, 150, 21);
    pages.AddToPage(page, edit);
    ui::RadioGroup& group = form.Add<ui::RadioGroup>("Action", std::vector<std::string>{"Lock", "Warn"});
    group.SetBounds(15, 180, 200, 70);
    pages.AddToPage(page, group);
    ui::CheckBox& check = form.Add<ui::CheckBox>("Enabled");
    check.SetBounds(30, 100, 150, 20);
    pages.AddToPage(page, check);

    // What the mouse hits at each control's centre is the control itself, as the system
    // finds the window a click goes to.
    for (const ui::Control* control : {static_cast<const ui::Control*>(&edit), static_cast<const ui::Control*>(&check),
                                       static_cast<const ui::Control*>(&group.Button(1))}) {
        // BoundsRect is in the form's client coordinates, while WindowFromPoint takes screen ones.
        // The rectangle is converted as two points, hence the count of 2.
        RECT r = control->BoundsRect();
        MapWindowPoints(form.Handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(WindowFromPoint(Center(r)), control->Handle());
    }

    // The edit's white field is on screen, not painted over by the page or the box.
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(200);
    RECT shown{};
    // The capture covers the whole window with its frame, so positions in it count from the
    // window's corner and not from the client area's.
    GetWindowRect(form.Handle(), &shown);
    const Pixels screen = CaptureScreen(shown);
    const int width = shown.right - shown.left;
    // The picture is written only when the environment variable gives a path; the checks do not
    // depend on it.
    if (const char* path = std::getenv("VARDEX_UI_SCREENSHOT"))
        SaveBmp(path, screen, width, shown.bottom - shown.top);
    RECT field = edit.BoundsRect();
    MapWindowPoints(form.Handle(), nullptr, reinterpret_cast<POINT*>(&field), 2);
    const POINT middle = Center(field);
    // The pixel's index is its row times the width plus its column, both relative to the window's
    // corner. at() throws if the point falls outside the capture.
    EXPECT_EQ(ColorOf(screen.at((middle.y - shown.top) * width + (middle.x - shown.left))), GetSysColor(COLOR_WINDOW));

    // A click there reaches the check box.
    int clicks = 0;
    check.OnClick = [&] { ++clicks; };
    RECT r = check.BoundsRect();
    MapWindowPoints(form.Handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    // The click goes to whichever window lies at this point. If the page or the group box covered
    // the check box, it would take the click and the count would stay 0.
    HWND hit = WindowFromPoint(POINT{r.left + 6, (r.top + r.bottom) / 2});
    ClickMouse(hit);
    Pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(check.Checked());
}

TEST(StatusBar, PanelsOfGivenWidthsWithCentredTextsAndOptionalBevels)
{
    ShownForm form;
    ui::StatusBar& bar = form.Add<ui::StatusBar>();
    bar.SetPanelCount(3);
    const int widths[] = {100, 150, 80};
    const char* texts[] = {"Profile: .Default", "", "12:00"};
    for (int i = 0; i < 3; ++i) {
        bar.SetPanelWidth(i, widths[i]);
        bar.SetPanelText(i, texts[i]);
    }
    bar.SetPanelBevel(1, false);
    ASSERT_EQ(bar.PanelCount(), 3);

    int edges[3]{};
    // The message returns the number of parts and fills in their right edges, which add up: 100,
    // then 100 + 150 = 250. The last is -1 although PanelWidth still gives the 80 that was set.
    ASSERT_EQ(SendMessageA(bar.Handle(), SB_GETPARTS, 3, reinterpret_cast<LPARAM>(edges)), 3);
    EXPECT_EQ(edges[0], 100);
    EXPECT_EQ(edges[1], 250);
    EXPECT_EQ(edges[2], -1) << "the last panel reaches the end";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bar.PanelText(i), texts[i]);
        EXPECT_EQ(bar.PanelWidth(i), widths[i]);
        char text[64] = "";
        const LRESULT info = SendMessageA(bar.Handle(), SB_GETTEXTA, i, reinterpret_cast<LPARAM>(text));
        // A leading tab makes the status bar centre the text. The control adds it, and PanelText
        // gives the text back without it.
        EXPECT_EQ(std::string(text), std::string("\t") + texts[i]);
        // The high word of the answer holds the drawing type, which must say "no borders" for
        // panel 1 and for no other.
        EXPECT_EQ((HIWORD(info) & SBT_NOBORDERS) != 0, i == 1);
    }
    // Along the bottom of the client area, the whole width.
    const RECT r = bar.BoundsRect();
    const SIZE client = form.ClientSize();
    EXPECT_EQ(r.bottom, client.cy);
    EXPECT_EQ(r.right - r.left, client.cx);
}

TEST(StatusBar, AFittedPanelFollowsItsTextAndTheOthersKeepTheirWidths)
{
    ShownForm form;
    ui::StatusBar& bar = form.Add<ui::StatusBar>();
    bar.SetPanelCount(3);
    for (int i = 0; i < 3; ++i)
        bar.SetPanelWidth(i, 70);
    constexpr int kMargin = 10;
    bar.SetPanelText(0, "Off");
    bar.FitPanelToText(0, kMargin);

    // The text is measured in the bar's own font; with another font in the device context the
    // widths would not match what the bar draws.
    auto textWidth = [&](const std::string& text) {
        ui::Dc dc(bar.Handle());
        dc.SetFont(bar.GetFont());
        return static_cast<int>(dc.TextExtent(text).cx);
    };
    auto edges = [&] {
        std::vector<int> e(3);
        SendMessageA(bar.Handle(), SB_GETPARTS, 3, reinterpret_cast<LPARAM>(e.data()));
        return e;
    };
    const int shortWidth = bar.PanelWidth(0);
    // At least, not exactly: the panel may need further room for its borders. The comparison
    // further down takes the difference of two widths, in which such a constant part cancels out.
    EXPECT_GE(shortWidth, textWidth("Off") + kMargin) << "the text and the margin fit";
    EXPECT_EQ(edges()[0], shortWidth);

    const std::string longer = "TimeLimit: Disable";
    // FitPanelToText was called once, before this text. The panel has to remember the fitting and
    // measure again when its text changes.
    bar.SetPanelText(0, longer);
    EXPECT_EQ(bar.PanelWidth(0) - shortWidth, textWidth(longer) - textWidth("Off"))
        << "the panel grows by the text's growth";
    EXPECT_EQ(edges()[0], bar.PanelWidth(0));
    // The edges add up, so a wider first panel pushes the second one's edge along: its 70 pixels
    // count from the first panel's new end.
    EXPECT_EQ(edges()[1], bar.PanelWidth(0) + 70) << "a panel that is not fitted keeps its width";
    EXPECT_EQ(bar.PanelWidth(1), 70);

    // The whole text shows: the status bar's own text rectangle holds it.
    RECT part{};
    SendMessageA(bar.Handle(), SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    EXPECT_GE(part.right - part.left, textWidth(longer));
}

// A 10 by 10 square of the colour stands in a white border of 3 pixels, as the right and bottom
// edges of a RECT are not filled. The callers name white as the transparent colour when they add
// the picture to a list.
ui::Bitmap Square(COLORREF color)
{
    ui::Bitmap picture(16, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture.Handle());
    const RECT all{0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH brush = CreateSolidBrush(color);
    const RECT inner{3, 3, 13, 13};
    FillRect(dc, &inner, brush);
    DeleteObject(brush);
    // A bitmap can be selected into only one device context at a time, so it is taken out before
    // the caller gets it. The stock brush needs no deletion, the created one does.
    SelectObject(dc, old);
    DeleteDC(dc);
    return picture;
}

TEST(ToolBar, AClickInvokesTheButtonsActionWhileItIsEnabled)
{
    ShownForm form;
    ui::ImageList images;
    // Add returns the picture's index, and the actions below refer to their pictures by that
    // number: 0 for the red one, 1 for the blue.
    EXPECT_EQ(images.Add(Square(RGB(255, 0, 0)), RGB(255, 255, 255)), 0);
    EXPECT_EQ(images.Add(Square(RGB(0, 0, 255)), RGB(255, 255, 255)), 1);
    EXPECT_EQ(images.Count(), 2);
    ui::CommandTable actions;
    int locks = 0;
    int saves = 0;
    ui::Action& lock = actions.Add("Lock", "Lock the computer now", platform::kShortCutF2, 0, [&] { ++locks; });
    ui::Action& save = actions.Add("Save", "Save the settings", 0, 1, [&] { ++saves; });
    save.enabled = false;
    ui::ToolBar& bar = form.Add<ui::ToolBar>(images);
    bar.AddButton(lock);
    bar.AddDivider();
    bar.AddButton(save);
    bar.Refresh();

    // The index is a position on the bar, and the divider takes one too: the lock button is 0, the
    // divider 1 and the save button 2.
    auto clickButton = [&](int index) {
        RECT r{};
        SendMessageA(bar.Handle(), TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
        ClickAt(bar.Handle(), Center(r));
        Pump(50);
    };
    clickButton(0);
    EXPECT_EQ(locks, 1);
    clickButton(2);
    EXPECT_EQ(saves, 0) << "a disabled action's button does nothing";
    // This message and TB_GETBITMAP take the action's Id, which is the button's command, and not
    // its position.
    EXPECT_FALSE(SendMessageA(bar.Handle(), TB_ISBUTTONENABLED, save.Id(), 0));
    // The flag is a plain field of the action, so the bar is told through Refresh before the next
    // click.
    save.enabled = true;
    bar.Refresh();
    clickButton(2);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(SendMessageA(bar.Handle(), TB_GETBITMAP, save.Id(), 0), 1);

    // The tooltip shows the action's hint when the mouse rests on the button.
    RECT r{};
    SendMessageA(bar.Handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(bar.Handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    HWND tips = reinterpret_cast<HWND>(SendMessageA(bar.Handle(), TB_GETTOOLTIPS, 0, 0));
    ASSERT_TRUE(tips);
    const POINT at = Center(r);
    SetCursorPos(at.x, at.y);
    // The move has no distance. It makes the system see mouse input at the place where
    // SetCursorPos put the cursor, without shifting it.
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &move, sizeof move);
    // The tooltip comes after the system's delay, so both its visibility and its text are waited
    // for and not checked at once.
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(tips) && TextOf(tips) == "Lock the computer now"; }))
        << "tooltip: " << TextOf(tips);
}

// ---- Actions and menus

std::string MenuText(HMENU menu, int position)
{
    // The position counts separators as well. A text longer than 127 characters would be cut, and
    // an item without one leaves the buffer empty.
    char text[128] = "";
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

// Replaces the application's message box for one test and records the texts.
class RecordedBoxes {
public:
    // The function returns IDOK without showing a box that would wait for a user. It keeps a
    // pointer to this object, so the object must stay in place until the destructor puts the
    // previous function back. The texts are declared first and so exist before the function is
    // installed.
    RecordedBoxes()
        : previous_(ui::App().SetMessageBoxFunction([this](HWND, const std::string& text, const std::string&, UINT) {
              texts.push_back(text);
              return IDOK;
          }))
    {
    }
    ~RecordedBoxes() { ui::App().SetMessageBoxFunction(previous_); }

    std::vector<std::string> texts;

private:
    ui::Application::MessageBoxFunction previous_;
};

TEST(Menu, ShowsCaptionsShortcutsGreyedItemsAndPictures)
{
    ui::ImageList images;
    images.Add(Square(RGB(255, 0, 0)), RGB(255, 255, 255));
    ui::CommandTable actions;
    ui::Action& lock = actions.Add("&Lock now", "", platform::kShortCutF2, 0, [] {});
    ui::Action& config = actions.Add("&Settings", "", platform::kShortCutCtrlF1, -1, [] {});
    ui::Action& exit = actions.Add("E&xit", "", 0, -1, [] {});
    exit.enabled = false;
    ui::Menu bar(ui::Menu::Kind::Bar, &images);
    ui::Menu& file = bar.AddSubMenu("&File");
    file.AddAction(lock);
    // The second argument is a caption for this item only; the action keeps its own "&Settings",
    // which comes back below.
    file.AddAction(config, "&Configure...");
    file.AddSeparator();
    file.AddAction(exit);

    // The separator counts as an item and has position 2, which puts the exit item at 3.
    ASSERT_EQ(GetMenuItemCount(file.Handle()), 4);
    EXPECT_EQ(MenuText(bar.Handle(), 0), "&File");
    // A tab divides the caption from the shortcut, which Windows then aligns in a column. An
    // action without a shortcut gets neither, as the exit item shows.
    EXPECT_EQ(MenuText(file.Handle(), 0), "&Lock now\tF2");
    EXPECT_EQ(MenuText(file.Handle(), 1), "&Configure...\tCtrl+F1");
    EXPECT_EQ(MenuText(file.Handle(), 3), "E&xit");
    EXPECT_TRUE(GetMenuState(file.Handle(), 3, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(file.Handle(), 0, MF_BYPOSITION) & MF_GRAYED);
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_BITMAP;
    GetMenuItemInfoA(file.Handle(), 0, TRUE, &info);
    // This special value makes the menu ask its owner to draw the picture. An action with picture
    // index -1 has no bitmap at all.
    EXPECT_EQ(info.hbmpItem, HBMMENU_CALLBACK) << "the picture is drawn from the image list";
    GetMenuItemInfoA(file.Handle(), 3, TRUE, &info);
    EXPECT_EQ(info.hbmpItem, nullptr);

    // Refresh follows the actions.
    exit.enabled = true;
    lock.caption = "&Lock";
    lock.shortCut = platform::kCtrlBit | 0xC0;
    // An empty caption takes the item's own text away, so the action's caption shows again after
    // the refresh.
    file.SetItemCaption(config, "");
    // Refreshing the bar must reach the submenu too, because the items checked here are in
    // "&File".
    bar.Refresh();
    EXPECT_FALSE(GetMenuState(file.Handle(), 3, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(MenuText(file.Handle(), 0), "&Lock\tCtrl+`");
    EXPECT_EQ(MenuText(file.Handle(), 1), "&Settings\tCtrl+F1");
}

TEST(Menu, TrackReturnsTheChosenActionOrNone)
{
    ShownForm form;
    ui::CommandTable actions;
    int runs = 0;
    ui::Action& lock = actions.Add("Lock", "", 0, -1, [&] { ++runs; });
    ui::Action& about = actions.Add("About", "", 0, -1, [&] { ++runs; });
    ui::Menu popup(ui::Menu::Kind::Popup);
    popup.AddAction(lock);
    popup.AddSeparator();
    popup.AddAction(about);

    // The popup opens with nothing highlighted, so the first Down reaches "Lock". The second Down
    // passes over the separator to "About".
    const struct {
        std::vector<WORD> keys;
        ui::Action* chosen;
    } cases[] = {
        {{VK_DOWN, VK_RETURN}, &lock},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, &about},
        {{VK_ESCAPE}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size());
        // The menu's own loop runs while it shows: the keys come from another thread.
        std::thread user([&] {
            // The pause gives the menu time to open; keys sent earlier would go to the form
            // instead.
            Sleep(300);
            for (WORD key : c.keys) {
                SendKeys({}, key);
                Sleep(50);
            }
        });
        RECT r{};
        GetWindowRect(form.Handle(), &r);
        ui::Action* chosen = popup.Track(form.Handle(), POINT{r.left + 50, r.top + 50});
        // The thread refers to this row and its keys, so it must end before the loop moves on.
        user.join();
        EXPECT_EQ(chosen, c.chosen);
        Pump(50);
    }
    EXPECT_EQ(runs, 0) << "the caller invokes the chosen action";
}

TEST(FormActions, MenuItemsAndShortcutsRunTheirActions)
{
    ShownForm form;
    ui::CommandTable actions;
    int locks = 0;
    int settings = 0;
    ui::Action& lock = actions.Add("&Lock", "", platform::kShortCutF2, -1, [&] { ++locks; });
    actions.Add("&Settings", "", platform::kCtrlBit | 0xC0, -1, [&] { ++settings; });
    // 0x77 is the code of VK_F8, the key pressed further down to make this action throw.
    ui::Action& broken = actions.Add("&Broken", "", 0x77, -1, [] { throw std::runtime_error("Disk full"); });
    EXPECT_EQ(actions.Find(lock.Id()), &lock);
    EXPECT_EQ(actions.FindShortCut(platform::kShortCutF2), &lock);
    ui::Menu bar(ui::Menu::Kind::Bar);
    ui::Menu& file = bar.AddSubMenu("&File");
    file.AddAction(lock);
    file.AddAction(broken);
    // The form finds an action by its Id when a menu item is chosen and by its shortcut when a key
    // is pressed. Both ways need this table, and the menu only shows the items.
    form.SetActions(actions);
    form.SetMenu(bar);
    EXPECT_EQ(GetMenu(form.Handle()), bar.Handle());
    // The client area keeps its size below the menu bar.
    form.SetClientSize(400, 300);
    // The size was set after the menu was attached, so the form must add the menu bar's height to
    // its window to leave 400 by 300 for the client area.
    EXPECT_EQ(form.ClientSize().cx, 400);
    EXPECT_EQ(form.ClientSize().cy, 300);

    // Opening the menu refreshes it from the actions.
    lock.caption = "&Lock now";
    SetForegroundWindow(form.Handle());
    Pump(50);
    // The menu's own loop runs while it is open: the keys come from another thread.
    std::thread user([] {
        // Alt+F opens the menu by the underlined letter of "&File" and highlights its first item,
        // which Enter then chooses after the pause.
        SendKeys({VK_MENU}, 'F');
        Sleep(300);
        SendKeys({}, VK_RETURN);
    });
    EXPECT_TRUE(PumpUntil([&] { return locks == 1; }));
    user.join();
    // The caption was changed without a call to Refresh, so the new text shows that opening the
    // menu brought it up to date.
    EXPECT_EQ(MenuText(file.Handle(), 0), "&Lock now\tF2");

    // The shortcut keys, pressed in the form.
    SendKeys({}, VK_F2);
    EXPECT_TRUE(PumpUntil([&] { return locks == 2; }));
    SendKeys({VK_CONTROL}, VK_OEM_3);
    EXPECT_TRUE(PumpUntil([&] { return settings == 1; }));
    lock.enabled = false;
    SendKeys({}, VK_F2);
    Pump();
    EXPECT_EQ(locks, 2) << "a disabled action does not run";

    // A handler's error is reported, from the keyboard and from the menu alike.
    RecordedBoxes boxes;
    // The exception must end in the application's message box, here replaced by the recorder, and
    // not leave the window procedure.
    SendKeys({}, VK_F8);
    EXPECT_TRUE(PumpUntil([&] { return boxes.texts.size() == 1; }));
    // A command with a zero high word is what a menu choice sends. It is handled before
    // SendMessage returns, so the second text can be checked at once.
    SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(broken.Id(), 0), 0);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Disk full", "Disk full"}));
}

// A form, owned by the application's window as every form is, that lets a test see its messages.
class ListeningForm : public ui::Form {
public:
    std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)> listener;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Calling an empty std::function throws, so its presence is tested first. A message the
        // listener takes is answered with 1 and does not reach the form's own handling.
        if (listener && listener(message, wParam, lParam))
            return 1;
        return ui::Form::HandleMessage(message, wParam, lParam);
    }
};

// ---- Tray icon

TEST(TrayIcon, StandsInTheNotificationAreaAndReportsClicks)
{
    ListeningForm form;
    HWND owner = form.Handle();
    // The icon is declared after the form and therefore destroyed before it, while the window it
    // belongs to still exists.
    ui::TrayIcon icon(owner);
    int doubleClicks = 0;
    std::vector<POINT> rightClicks;
    icon.OnDblClick = [&] { ++doubleClicks; };
    icon.OnRightClick = [&](POINT at) { rightClicks.push_back(at); };
    // The icon has no window of its own: the shell reports to the form, which must pass its
    // messages on for the events to fire.
    form.listener = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        return icon.HandleMessage(message, wParam, lParam);
    };
    icon.SetIcon(LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION)));
    icon.SetHint("Vardex");
    EXPECT_EQ(icon.Hint(), "Vardex");
    EXPECT_FALSE(icon.Active());
    icon.SetActive(true);
    ASSERT_TRUE(icon.Active()) << "the taskbar of the desktop took no icon";

    // The shell's report of the icon's mouse messages.
    SendMessageA(owner, ui::TrayIcon::CallbackMessage(), 1, WM_LBUTTONDBLCLK);
    // The report of a right click carries no position, so the icon takes the cursor's. It is put
    // at a known place first.
    SetCursorPos(300, 200);
    SendMessageA(owner, ui::TrayIcon::CallbackMessage(), 1, WM_RBUTTONUP);
    SendMessageA(owner, ui::TrayIcon::CallbackMessage(), 1, WM_MOUSEMOVE);
    EXPECT_EQ(doubleClicks, 1);
    ASSERT_EQ(rightClicks.size(), 1u);
    EXPECT_EQ(rightClicks[0].x, 300);
    EXPECT_EQ(rightClicks[0].y, 200);

    // The icon is there to change; a new taskbar gets it again.
    icon.SetHint("Vardex - locked");
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V2_SIZE;
    data.hWnd = owner;
    data.uID = 1;
    // Without flags the call changes nothing, but it succeeds only if an icon with this window and
    // number exists. That makes it a test for the icon's presence.
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));
    // The shell broadcasts this registered message when it creates a taskbar, and programs then
    // have to add their icons again. Here the old icon is still there, and it must remain usable.
    SendMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(icon.Active());
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));

    icon.SetActive(false);
    EXPECT_FALSE(icon.Active());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data)) << "the icon is gone";
}

// ---- The application's window

// The program's requests arrive as broadcasts of a registered message: they must reach a hidden
// form although the application's window owns it.
TEST(ApplicationWindow, AHiddenOwnedFormReceivesBroadcastsFromThisAndAnotherThread)
{
    const UINT message = RegisterWindowMessageA("VardexUiControlsTestBroadcast");
    ListeningForm form;
    ASSERT_EQ(GetWindow(form.Handle(), GW_OWNER), ui::App().Handle());
    ASSERT_FALSE(IsWindowVisible(form.Handle()));
    std::vector<WPARAM> received;
    form.listener = [&](UINT m, WPARAM wParam, LPARAM) {
        if (m != message)
            return false;
        received.push_back(wParam);
        return true;
    };
    // Within one thread the broadcast calls the window procedure directly, so the message has
    // arrived when the call returns.
    SendMessageA(HWND_BROADCAST, message, 1, 0);
    EXPECT_EQ(received, std::vector<WPARAM>{1});
    std::thread other([&] {
        // This call does not wait for another thread's windows to handle the message, while the
        // next one waits for an answer, up to 5000 ms per window. Both are handled here only when
        // this thread looks for messages.
        SendNotifyMessageA(HWND_BROADCAST, message, 2, 0);
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(HWND_BROADCAST, message, 3, 0, SMTO_NORMAL, 5000, &answer);
    });
    // The sending thread waits for this one to answer: pump meanwhile.
    EXPECT_TRUE(PumpUntil([&] { return received.size() == 3; }));
    // Joining before the pump would stop this thread from answering, and the sender would wait
    // until its time ran out.
    other.join();
    EXPECT_EQ(received, (std::vector<WPARAM>{1, 2, 3})) << "each broadcast arrives once";
}

// A form of its own frame, as a main window is.
class PlainForm : public ui::Form {
public:
    PlainForm() : ui::Form(ui::App(), "VardexUiTestPlainForm", 0, WS_OVERLAPPEDWINDOW) {}
};

TEST(ApplicationWindow, TheFormsShowTheApplicationsIconAndItRestores)
{
    HICON standard = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    EXPECT_EQ(ui::App().Icon(), standard);
    PlainForm plain;
    ui::Form dialog;
    // WM_GETICON asks the window for the large icon it was given; null means that none was set on
    // it.
    auto iconOf = [](HWND window) { return reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_BIG, 0)); };
    EXPECT_EQ(iconOf(plain.Handle()), standard);
    EXPECT_EQ(iconOf(dialog.Handle()), nullptr) << "a dialog frame shows no icon";

    HICON other = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_INFORMATION));
    // Forms that already exist must take the new icon, not only those made later.
    ui::App().SetIcon(other);
    EXPECT_EQ(iconOf(plain.Handle()), other);
    EXPECT_EQ(iconOf(ui::App().Handle()), other);
    // The application object outlives the test, so its icon is put back here and its window hidden
    // again at the end.
    ui::App().SetIcon(standard);

    HWND window = ui::App().Handle();
    // The window is minimised without becoming active, which gives Restore a state to undo.
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(IsIconic(window));
    ui::App().Restore();
    EXPECT_FALSE(IsIconic(window));
    ShowWindow(window, SW_HIDE);
}

// ---- One window procedure for every window of ours

TEST(WindowRouting, TheApplicationsWindowAndAPanelAreWindowsOfOurs)
{
    EXPECT_NE(ui::Window::FromHandle(ui::App().Handle()), nullptr);

    ShownForm form;
    ui::Panel& panel = form.Add<ui::Panel>();
    panel.SetBounds(10, 10, 60, 40);
    EXPECT_EQ(ui::Window::FromHandle(panel.Handle()), &panel);
    ui::Edit& edit = form.Add<ui::Edit>("");
    // FromHandle answers null for a window it does not know, such as one of the system's edit
    // class, even when a control object of the toolkit stands behind it.
    EXPECT_EQ(ui::Window::FromHandle(edit.Handle()), nullptr) << "a system class's window is not ours";

    // The panel draws its bevels through its object: a raised outer one is light at the top
    // left and dark at the bottom right.
    panel.SetBevels(ui::Bevel::None, ui::Bevel::Raised);
    const Pixels pixels = PrintClient(panel.Handle());
    // The indexes below rely on this size. Pixel (x, y) is at y * 60 + x, so the bottom right
    // corner is 39 * 60 + 59 = 2399, the last of 2400.
    ASSERT_EQ(pixels.size(), 60u * 40u);
    EXPECT_EQ(ColorOf(pixels[0]), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ColorOf(pixels[39 * 60 + 59]), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(ColorOf(pixels[20 * 60 + 30]), GetSysColor(COLOR_BTNFACE));
}

TEST(WindowRouting, AnExceptionFromAHandlerIsReportedAndTheWindowGoesOn)
{
    class ThrowingForm : public ui::Form {
    protected:
        LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            // The exception starts inside a call made by the system, through which it must not
            // travel. The window procedure has to catch it and report its text.
            if (message == WM_APP)
                throw std::runtime_error("handler failed");
            return ui::Form::HandleMessage(message, wParam, lParam);
        }
    };
    std::vector<std::string> reports;
    auto previous = ui::App().SetMessageBoxFunction([&](HWND, const std::string& text, const std::string&, UINT) {
        reports.push_back(text);
        return IDOK;
    });
    {
        // The form ends inside this block, while the recording function is still in place, so a
        // report made during its destruction would be caught too.
        ThrowingForm form;
        SendMessageA(form.Handle(), WM_APP, 0, 0);
        EXPECT_TRUE(IsWindow(form.Handle()));
    }
    ui::App().SetMessageBoxFunction(std::move(previous));
    EXPECT_EQ(reports, std::vector<std::string>{"handler failed"});
}

// ---- Timer and hot key

// A hidden form to own timers and hot keys, which hands each message to them.
class MessageForm : public ui::Form {
public:
    std::function<bool(UINT, WPARAM, LPARAM)> listener;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A message taken by the listener is answered with 0, and the form's own handling is left
        // out.
        if (listener && listener(message, wParam, lParam))
            return 0;
        return ui::Form::HandleMessage(message, wParam, lParam);
    }
};

TEST(Timer, TicksWhileRunningAndOnlyForItsOwnId)
{
    MessageForm form;
    // The arguments are the owner window, the timer's id and the interval in milliseconds. Two
    // timers on one window are told apart by the id alone.
    ui::Timer timer(form.Handle(), 7, 20);
    ui::Timer other(form.Handle(), 8, 20);
    int ticks = 0;
    int otherTicks = 0;
    timer.OnTick = [&] { ++ticks; };
    other.OnTick = [&] { ++otherTicks; };
    form.listener = [&](UINT m, WPARAM w, LPARAM l) {
        // The first timer that recognises the message ends the chain; one that neither takes falls
        // through to the form.
        return timer.HandleMessage(m, w, l) || other.HandleMessage(m, w, l);
    };

    EXPECT_FALSE(timer.Running());
    Pump(100);
    EXPECT_EQ(ticks, 0) << "a timer not started does not tick";
    timer.Start();
    EXPECT_TRUE(timer.Running());
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    // The other timer was offered the messages too and never started, so a count here would mean
    // that it had reacted to a foreign id.
    EXPECT_EQ(otherTicks, 0);

    timer.Stop();
    EXPECT_FALSE(timer.Running());
    Pump(30);  // a tick already queued may still come
    const int stoppedAt = ticks;
    Pump(150);
    EXPECT_EQ(ticks, stoppedAt) << "a stopped timer is silent";

    {
        ui::Timer ending(form.Handle(), 9, 20);
        // The timer is still running when the block ends, so its destructor has to stop it.
        ending.Start();
    }
    int lateTicks = 0;
    // The count goes up only for a timer message with id 9, because the conditions before it are
    // tested first. The listener looks at the raw messages, since the timer object is gone.
    form.listener = [&](UINT m, WPARAM w, LPARAM) { return m == WM_TIMER && w == 9 && ++lateTicks; };
    Pump(150);
    EXPECT_EQ(lateTicks, 0) << "a timer's end stops it";
}

TEST(HotKey, HoldsItsCombinationSystemWideUntilItEnds)
{
    MessageForm form;
    MessageForm another;
    constexpr UINT kKey = VK_F9;
    constexpr UINT kModifiers = MOD_CONTROL | MOD_ALT;
    // The rival belongs to another window and outlives the block, so it can claim the combination
    // after the first hot key has ended.
    ui::HotKey rival(another.Handle(), 2);
    {
        ui::HotKey hotKey(form.Handle(), 1);
        ASSERT_TRUE(hotKey.Register(kModifiers, kKey));
        EXPECT_TRUE(hotKey.Registered());
        // Windows gives a combination to one registration at a time, and a refused Register must
        // leave the object unregistered.
        EXPECT_FALSE(rival.Register(kModifiers, kKey)) << "the combination is taken";
        EXPECT_FALSE(rival.Registered());

        // Registering another combination gives the first one up.
        ASSERT_TRUE(hotKey.Register(kModifiers, VK_F10));
        EXPECT_TRUE(rival.Register(kModifiers, kKey));
        // The combination is released again, so that the rival is free for the last check.
        rival.Unregister();
        EXPECT_FALSE(rival.Registered());

        int presses = 0;
        hotKey.OnPress = [&] { ++presses; };
        form.listener = [&](UINT m, WPARAM w, LPARAM l) { return hotKey.HandleMessage(m, w, l); };
        // The combination is the hot key's own, but the id in wParam is the rival's. The id must
        // decide, so the press is not counted.
        PostMessageA(form.Handle(), WM_HOTKEY, 2, MAKELPARAM(kModifiers, VK_F10));
        Pump(30);
        EXPECT_EQ(presses, 0) << "another hot key's message";
        PostMessageA(form.Handle(), WM_HOTKEY, 1, MAKELPARAM(kModifiers, VK_F10));
        Pump(30);
        EXPECT_EQ(presses, 1);
        // The listener refers to the hot key, which ends with this block, while the form lives on
        // and still receives messages.
        form.listener = nullptr;
    }
    EXPECT_TRUE(rival.Register(kModifiers, VK_F10)) << "a hot key's end gives its combination up";
}

}  // namespace
