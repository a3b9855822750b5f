// The password dialogs as a user meets them: real windows under Wine, typed into and
// clicked through posted input while their modal loop runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/password_dialogs.h"
#include "platform/win32/ui/application.h"
#include "platform/win32/ui/controls.h"
#include "store/password_store.h"
#include "tests/support/muldiv_cases.h"
#include "tests/win/user_script.h"

namespace {

const char kCaption[] = "Vardex password test";
const char kPrompt[] = "Enter password:";

// The open dialog as the user sees it.
struct Opened {
    // UserAt fills this in once the dialog shows. The handles stay here after the dialog closes,
    // which is how ExpectGone can ask whether the window still exists.
    HWND window = nullptr;
    std::vector<HWND> children;
    std::vector<HWND> labels;
    std::vector<HWND> fields;
    HWND ok = nullptr;
    HWND cancel = nullptr;
};

using Action = std::function<void(const Opened&)>;

Action Type(const std::string& text)
{
    // The focus is looked up when the step plays, not when the list is built, so the text goes to
    // whichever control earlier keys such as Tab have reached. GetFocus knows only the calling
    // thread's windows, so the steps must run on the dialog's thread.
    return [text](const Opened&) { TypeChars(GetFocus(), text); };
}
Action Key(UINT virtualKey)
{
    return [virtualKey](const Opened&) { PressKey(GetFocus(), virtualKey); };
}
Action Paste(const std::string& text)
{
    return [text](const Opened&) {
        // The clipboard must hold the text before the key arrives, since the edit control reads it
        // while handling Ctrl+V.
        PutOnClipboard(text);
        TypeChars(GetFocus(), "\x16");  // Ctrl+V
    };
}
Action ClickOk()
{
    return [](const Opened& d) { ClickMouse(d.ok); };
}
Action ClickCancel()
{
    return [](const Opened& d) { ClickMouse(d.cancel); };
}
Action CloseBox()
{
    return [](const Opened& d) { PressCloseBox(d.window); };
}

// Waits for the dialog with this caption, then plays the actions, one per step.
std::vector<UserScript::Step> UserAt(const std::string& caption, Opened& d, const std::vector<Action>& actions)
{
    std::vector<UserScript::Step> steps;
    // A false return means the step is not done yet and is to be tried again, which makes this
    // first step the wait for the dialog. The Opened object is held by reference and must outlive
    // the script.
    steps.push_back([&d, caption] {
        // Starting from an empty record on each try keeps handles from an earlier dialog out of
        // the lists.
        d = Opened{};
        d.window = FindShownWindow(caption);
        if (!d.window)
            return false;
        d.children = Children(d.window);
        for (HWND child : d.children) {
            // Labels and fields are told by window class, compared without regard to case. What
            // remains is taken for a button and told by its text.
            const std::string kind = ClassOf(child);
            if (lstrcmpiA(kind.c_str(), "Static") == 0)
                d.labels.push_back(child);
            else if (lstrcmpiA(kind.c_str(), "Edit") == 0)
                d.fields.push_back(child);
            else if (TextOf(child) == "OK")
                d.ok = child;
            else if (TextOf(child) == "Cancel")
                d.cancel = child;
        }
        return true;
    });
    // Each step keeps its own copy of the action, because the list passed in is often a temporary
    // that is gone before the script plays.
    for (const Action& action : actions)
        steps.push_back([&d, action] {
            action(d);
            return true;
        });
    return steps;
}

// Checks that hold when any of these dialogs has returned.
void ExpectGone(const UserScript& user, const Opened& d)
{
    // Call this while the script is still in scope and after the dialog call has returned. Steps
    // left over mean that an earlier action already closed the dialog, so the later ones were
    // never tried.
    EXPECT_TRUE(user.Finished()) << "the dialog closed before the user was done";
    EXPECT_TRUE(d.window) << "no dialog showed";
    EXPECT_FALSE(IsWindow(d.window)) << "the dialog outlived its call";
}

// Records the application's message boxes instead of showing them.
class RecordedMessageBoxes {
public:
    struct Box {
        std::string text;
        std::string caption;
        UINT flags;
    };

    // Setting the new function hands back the one before it, which the destructor puts in place
    // again. The lambda holds this object's address, so the object must stay alive and in place
    // while installed. Answering IDOK at once lets the caller go on without a click.
    RecordedMessageBoxes()
        : previous_(ui::App().SetMessageBoxFunction(
              [this](HWND, const std::string& text, const std::string& caption, UINT flags) {
                  boxes.push_back(Box{text, caption, flags});
                  return IDOK;
              }))
    {
    }
    ~RecordedMessageBoxes() { ui::App().SetMessageBoxFunction(previous_); }

    // Declared before previous_, so the list already exists when the constructor installs the
    // function that writes to it.
    std::vector<Box> boxes;

private:
    ui::Application::MessageBoxFunction previous_;
};

// ---- Results of the one-field prompt

struct PromptCase {
    const char* name;
    std::string initial;
    std::vector<Action> actions;
    bool result;
    // What the caller's string holds afterwards. In the cases with a false result it equals the
    // initial value, because a dismissed or unchanged prompt must not write to it.
    std::string value;
};

// A change counts even when the text ends up the same: "old" loses its d and gets it back, and the
// result is still true. Opening and pressing Enter gives false. The keys also rely on the initial
// selection, since typing "new" over "old" gives "new" and a single Delete empties the field.
TEST(PasswordPrompt, ResultFollowsHowTheUserClosedAndWhetherTheFieldChanged)
{
    // clang-format off
    const PromptCase cases[] = {
        {"untouched, Enter", "old", {Key(VK_RETURN)}, false, "old"},
        {"untouched and empty, OK clicked", "", {ClickOk()}, false, ""},
        {"typed and deleted", "", {Type("a"), Key(VK_BACK), Key(VK_RETURN)}, true, ""},
        {"typed over the selected value", "old", {Type("new"), Key(VK_RETURN)}, true, "new"},
        {"value deleted, OK clicked", "old", {Key(VK_DELETE), ClickOk()}, true, ""},
        {"changed and restored", "old", {Key(VK_END), Key(VK_BACK), Type("d"), Key(VK_RETURN)}, true, "old"},
        {"pasted", "", {Paste("from the clipboard"), Key(VK_RETURN)}, true, "from the clipboard"},
        {"blanks kept", "", {Type(" a b "), Key(VK_RETURN)}, true, " a b "},
        {"255 characters at most", "", {Type(std::string(300, 'x')), Key(VK_RETURN)}, true, std::string(255, 'x')},
        {"typed, Esc", "old", {Type("new"), Key(VK_ESCAPE)}, false, "old"},
        {"typed, Cancel clicked", "old", {Type("new"), ClickCancel()}, false, "old"},
        {"typed, close box", "old", {Type("new"), CloseBox()}, false, "old"},
        {"typed, Enter on the focused Cancel", "old", {Type("new"), Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)},
         false, "old"},
        {"typed, Space on the focused OK", "", {Type("x"), Key(VK_TAB), Key(VK_SPACE)}, true, "x"},
    };
    // clang-format on
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value = c.initial;
        Opened d;
        bool result;
        {
            // The script has to exist before the prompt is called, because the call does not
            // return until the dialog closes. The inner block ends the script before the next case
            // starts, while d outlives it.
            UserScript user(UserAt(kCaption, d, c.actions));
            result = dialogs::PasswordPrompt(kCaption, kPrompt, value, '*');
            ExpectGone(user, d);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(value, c.value);
    }
}

// ---- Results of the two-field prompt

struct NewPromptCase {
    // There are no initial values here because both fields start as "pw" in every case.
    const char* name;
    std::vector<Action> actions;
    bool result;
    std::string value1;
    std::string value2;
};

// The prompt does not compare its fields: "pw" and "new" come back with true, so matching them is
// left to the caller. Reaching field 2 with Tab selects its text, which is why typing there gives
// "new" and not "pwnew". The restored case presses End first to drop that selection, going from
// "pw" to "pwx" and back.
TEST(NewPasswordPrompt, TrueWhenOkClosesItAndEitherFieldChanged)
{
    // clang-format off
    const NewPromptCase cases[] = {
        {"untouched, Enter", {Key(VK_RETURN)}, false, "pw", "pw"},
        {"both cleared", {Key(VK_DELETE), Key(VK_TAB), Key(VK_DELETE), Key(VK_RETURN)}, true, "", ""},
        {"only field 2 changed", {Key(VK_TAB), Type("new"), Key(VK_RETURN)}, true, "pw", "new"},
        {"only field 1 changed", {Type("one"), ClickOk()}, true, "one", "pw"},
        {"field 2 restored", {Key(VK_TAB), Key(VK_END), Type("x"), Key(VK_BACK), ClickOk()}, true, "pw", "pw"},
        {"field 2 limited to 255", {Key(VK_TAB), Type(std::string(256, 'y')), Key(VK_RETURN)}, true, "pw",
         std::string(255, 'y')},
        {"typed, Esc", {Type("new"), Key(VK_ESCAPE)}, false, "pw", "pw"},
        {"typed, close box", {Key(VK_TAB), Type("new"), CloseBox()}, false, "pw", "pw"},
        {"typed, Cancel clicked", {Type("new"), ClickCancel()}, false, "pw", "pw"},
    };
    // clang-format on
    for (const NewPromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value1 = "pw";
        std::string value2 = "pw";
        Opened d;
        bool result;
        {
            UserScript user(UserAt(kCaption, d, c.actions));
            result = dialogs::NewPasswordPrompt(kCaption, "Enter password:", "Confirm password:", value1, value2, '*');
            ExpectGone(user, d);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(value1, c.value1);
        EXPECT_EQ(value2, c.value2);
    }
}

// ---- What the dialogs look like

dialogs::DialogBase MeasureBase(HFONT font)
{
    // Measures on the screen's device context. The old font is selected back before the release,
    // since the context is shared and must not keep a font that belongs to the dialog. An extent
    // of 330 x 13 over 52 letters gives 330 / 52, cut to 6, and a height of 13.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32A(dc, dialogs::kAverageCharWidthText, dialogs::kAverageCharWidthLength, &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return dialogs::AverageCharWidthFromExtent(extent.cx, extent.cy);
}

// Gives the size a label is expected to have, as labels are sized to their text and not by the
// layout.
SIZE TextExtent(HFONT font, const std::string& text)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return extent;
}

void ExpectRect(HWND control, int left, int top, int width, int height, const char* what)
{
    SCOPED_TRACE(what);
    // Taken relative to the parent, so the figures can be compared with the layout wherever the
    // dialog stands on the screen.
    const RECT r = RectInParent(control);
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
}

struct LookCase {
    const char* name;
    std::vector<std::string> prompts;
    std::vector<std::string> values;
    // Opens the dialog and blocks until it closes. It may write to the values, so the test passes
    // a copy of the case's list.
    std::function<bool(std::vector<std::string>&)> open;
    // The figures at a base of 6 x 13: client size, label and field tops, buttons' top.
    int clientWidth, clientHeight;
    // One entry per field. The second row stands 46 pixels below the first (13 to 59, 29 to 75),
    // yet the buttons and the client height grow by 45 (75 to 120, 114 to 159), so figures for a
    // further row can't be had by adding one fixed step.
    std::vector<int> labelTops, fieldTops;
    int buttonTop;
};

// The layout checked against the arithmetic for the base the dialog's own font measures,
// and against the pixel figures that base must give: in our Wine prefix the message font is
// Tahoma 8 at 96 dpi, whose 52 letters measure 330 x 13, a base of 6 x 13.
TEST(PasswordDialogs, ControlsStandWhereTheLayoutPutsThem)
{
    // clang-format off
    const LookCase cases[] = {
        {"one field", {kPrompt}, {"abc"},
         [](std::vector<std::string>& v) { return dialogs::PasswordPrompt(kCaption, kPrompt, v[0], '*'); },
         270, 114, {13}, {29}, 75},
        {"two fields", {"Enter password:", "Confirm password:"}, {"abc", "de"},
         [](std::vector<std::string>& v) {
             return dialogs::NewPasswordPrompt(kCaption, "Enter password:", "Confirm password:", v[0], v[1], '*');
         },
         270, 159, {13, 59}, {29, 75}, 120},
    };
    // clang-format on
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        Opened d;
        // Runs as a step while the dialog is open. A failed ASSERT leaves only this lambda, so the
        // Esc step after it still closes the dialog and the test doesn't hang.
        const auto look = [&](const Opened& d) {
            const std::size_t n = c.prompts.size();
            ASSERT_EQ(d.labels.size(), n);
            ASSERT_EQ(d.fields.size(), n);
            ASSERT_TRUE(d.ok && d.cancel);
            const HFONT font = reinterpret_cast<HFONT>(SendMessageA(d.labels[0], WM_GETFONT, 0, 0));
            ASSERT_TRUE(font);
            // The base is measured from the font the dialog really uses. If these two checks fail,
            // the prefix has another font or resolution, and the fixed pixel figures below will
            // fail along with them.
            const dialogs::DialogBase base = MeasureBase(font);
            EXPECT_EQ(base.width, 6);
            EXPECT_EQ(base.height, 13);
            const dialogs::PasswordDialogLayout layout =
                n == 1 ? dialogs::OneFieldLayout(base) : dialogs::TwoFieldLayout(base);

            RECT client{};
            GetClientRect(d.window, &client);
            // A client rectangle starts at 0, 0, so right and bottom are its width and height.
            // They are compared with the layout's arithmetic first and then with the fixed
            // figures, so a mistake in the arithmetic can't confirm itself.
            EXPECT_EQ(client.right, layout.clientWidth);
            EXPECT_EQ(client.bottom, layout.clientHeight);
            EXPECT_EQ(client.right, c.clientWidth);
            EXPECT_EQ(client.bottom, c.clientHeight);

            // Rows in order: label and field per field, then OK, then Cancel.
            std::vector<HWND> order;
            for (std::size_t i = 0; i < n; ++i) {
                order.push_back(d.labels[i]);
                order.push_back(d.fields[i]);
            }
            order.push_back(d.ok);
            order.push_back(d.cancel);
            EXPECT_EQ(d.children, order);

            // The layout gives no height for a field; it follows from the form's default font.
            const int fieldHeight = ui::Edit::DefaultHeight(ui::Font::FormDefault());
            for (std::size_t i = 0; i < n; ++i) {
                SCOPED_TRACE(i + 1);
                EXPECT_EQ(TextOf(d.labels[i]), c.prompts[i]);
                const SIZE text = TextExtent(font, c.prompts[i]);
                ExpectRect(d.labels[i], layout.labels[i].left, layout.labels[i].top, text.cx, text.cy, "label");
                EXPECT_EQ(layout.labels[i].top, c.labelTops[i]);
                ExpectRect(d.fields[i], layout.fields[i].left, layout.fields[i].top, layout.fields[i].width,
                           fieldHeight, "field");
                EXPECT_EQ(layout.fields[i].top, c.fieldTops[i]);
                // In a client area 270 wide this leaves 24 pixels for the margins on both sides
                // together.
                EXPECT_EQ(layout.fields[i].width, 246);

                const HWND field = d.fields[i];
                // The mask changes only what is drawn, so the text read back is the plain value.
                EXPECT_EQ(TextOf(field), c.values[i]);
                EXPECT_TRUE(GetWindowLongPtrA(field, GWL_STYLE) & ES_PASSWORD);
                EXPECT_EQ(SendMessageA(field, EM_GETPASSWORDCHAR, 0, 0), '*');
                // This limit is what cuts the 300 typed characters to 255 in the prompt's cases.
                EXPECT_EQ(SendMessageA(field, EM_GETLIMITTEXT, 0, 0), 255);
                EXPECT_TRUE(GetWindowLongPtrA(field, GWL_STYLE) & WS_TABSTOP);
                EXPECT_FALSE(GetWindowLongPtrA(d.labels[i], GWL_STYLE) & WS_TABSTOP);
                DWORD start = 0, end = 0;
                SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
                // The first field's value is selected, the second's is not.
                EXPECT_EQ(start, 0u);
                // With "abc" in the first field the selection runs from 0 to 3. With "de" in the
                // second it is 0 to 0, as that field has not had the focus yet.
                EXPECT_EQ(end, i == 0 ? c.values[i].size() : 0u);
            }
            EXPECT_EQ(GetFocus(), d.fields[0]);
            ExpectRect(d.ok, layout.ok.left, layout.ok.top, layout.ok.width, layout.ok.height, "OK");
            ExpectRect(d.cancel, layout.cancel.left, layout.cancel.top, layout.cancel.width, layout.cancel.height,
                       "Cancel");
            // OK spans 57 to 132 and Cancel 138 to 213. That leaves 6 pixels between them and 57
            // on either side of the 270, so the pair is centred.
            ExpectRect(d.ok, 57, c.buttonTop, 75, 23, "OK in pixels");
            ExpectRect(d.cancel, 138, c.buttonTop, 75, 23, "Cancel in pixels");

            // A fixed dialog frame with the close box only, centred on the screen.
            const LONG_PTR style = GetWindowLongPtrA(d.window, GWL_STYLE);
            EXPECT_TRUE(style & WS_SYSMENU);
            EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
            EXPECT_TRUE(GetWindowLongPtrA(d.window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
            RECT frame{};
            GetWindowRect(d.window, &frame);
            // Left plus right is twice the middle, so it is compared with the full screen width
            // without halving. The 1 allows for an odd remainder: a frame 277 wide on a 1024
            // screen may run from 373 to 650, which adds up to 1023.
            EXPECT_NEAR(frame.left + frame.right, GetSystemMetrics(SM_CXSCREEN), 1);
            EXPECT_NEAR(frame.top + frame.bottom, GetSystemMetrics(SM_CYSCREEN), 1);
        };
        std::vector<std::string> values = c.values;
        {
            UserScript user(UserAt(kCaption, d, {look, Key(VK_ESCAPE)}));
            EXPECT_FALSE(c.open(values));
            ExpectGone(user, d);
        }
    }
}

TEST(PasswordDialogs, UseTheSystemMessageFont)
{
    NONCLIENTMETRICSA metrics{};
    // The size leaves out the structure's last member, which gives the older form that systems
    // before and after that member's arrival accept.
    metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0));
    Opened d;
    LOGFONTA used{};
    // The font is read in a step because the field answers WM_GETFONT only while the dialog is
    // open. The details are copied into used, so they can be compared after it has closed.
    UserScript user(UserAt(kCaption, d,
                           {[&](const Opened& d) {
                                GetObjectA(reinterpret_cast<HFONT>(SendMessageA(d.fields[0], WM_GETFONT, 0, 0)),
                                           sizeof used, &used);
                            },
                            Key(VK_ESCAPE)}));
    std::string value;
    dialogs::PasswordPrompt(kCaption, kPrompt, value, '*');
    ExpectGone(user, d);
    EXPECT_STREQ(used.lfFaceName, metrics.lfMessageFont.lfFaceName);
    EXPECT_EQ(used.lfHeight, metrics.lfMessageFont.lfHeight);
}

// ---- CheckPassword

struct CheckCase {
    const char* name;
    std::string expected;
    std::vector<Action> actions;
    bool result;
    bool complains;  // "Incorrect Password"
};

// An untouched prompt is treated like a cancelled one: false, and no message. Once something was
// typed, even if deleted again, the answer is judged and a wrong one brings the message. Typing
// the stored hash itself is refused, so knowing the settings file's text is not enough to get in.
TEST(CheckPassword, TrueOnlyForExactlyTheExpectedPassword)
{
    // Passwords are kept hashed; a plain stored value comes from an older settings file.
    const std::string hashed = store::HashPassword("secret", 1000);
    const CheckCase cases[] = {
        {"hashed, exact", hashed, {Type("secret"), Key(VK_RETURN)}, true, false},
        {"hashed, letter case differs", hashed, {Type("Secret"), Key(VK_RETURN)}, false, true},
        {"hashed, the stored text itself", hashed, {Type(hashed), Key(VK_RETURN)}, false, true},
        {"exact", "secret", {Type("secret"), Key(VK_RETURN)}, true, false},
        {"untouched, OK", "secret", {ClickOk()}, false, false},
        {"typed and deleted", "secret", {Type("s"), Key(VK_BACK), Key(VK_RETURN)}, false, true},
        {"typed and deleted, nothing expected", "", {Type("s"), Key(VK_BACK), Key(VK_RETURN)}, true, false},
        {"letter case differs", "secret", {Type("Secret"), Key(VK_RETURN)}, false, true},
        {"extra blank at the end", "secret", {Type("secret "), Key(VK_RETURN)}, false, true},
        {"shorter", "secret", {Type("secre"), Key(VK_RETURN)}, false, true},
        {"cancelled with Esc", "secret", {Type("secret"), Key(VK_ESCAPE)}, false, false},
        {"closed with the close box", "secret", {Type("wrong"), CloseBox()}, false, false},
        {"cancelled with the button", "secret", {Type("wrong"), ClickCancel()}, false, false},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the dialog opens, so that a complaint is caught and not shown as a real box
        // that would wait for a click. A new one per case keeps the counts apart.
        RecordedMessageBoxes messages;
        Opened d;
        bool result;
        {
            UserScript user(UserAt(kCaption, d, c.actions));
            result = dialogs::CheckPassword(kCaption, kPrompt, c.expected);
            ExpectGone(user, d);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(messages.boxes.size(), c.complains ? 1u : 0u);
        for (const auto& box : messages.boxes) {
            EXPECT_EQ(box.text, "Incorrect Password");
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.flags, UINT(MB_ICONERROR | MB_OK));
        }
    }
}

// Judged elsewhere (the Vardex service): the judge hears exactly what was typed, once, and
// only for OK; its refusal is the box's text.
TEST(CheckPassword, AJudgeDecidesAndItsRefusalIsShown)
{
    const struct {
        const char* name;
        std::vector<Action> actions;
        // Every text the judge is expected to hear, in order. Comparing the whole list also
        // catches a second call, which would give "secret" twice, and a call after Esc, where the
        // list must stay empty.
        std::vector<std::string> judged;
        bool result;
        const char* box;  // "" none
    } cases[] = {
        {"right", {Type("secret"), Key(VK_RETURN)}, {"secret"}, true, ""},
        {"wrong", {Type("guess"), Key(VK_RETURN)}, {"guess"}, false, "Incorrect Password"},
        {"held", {Type("wait"), Key(VK_RETURN)}, {"wait"}, false, "Incorrect password. Next try in 0:30"},
        {"cancelled", {Type("secret"), Key(VK_ESCAPE)}, {}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedMessageBoxes messages;
        Opened d;
        std::vector<std::string> judged;
        bool result;
        {
            UserScript user(UserAt(kCaption, d, c.actions));
            // An empty return accepts the password. Any other text refuses it and is shown as it
            // stands, which is how the waiting time reaches the user.
            result = dialogs::CheckPassword(kCaption, kPrompt, [&](const std::string& typed) -> std::string {
                judged.push_back(typed);
                if (typed == "secret")
                    return {};
                return typed == "wait" ? "Incorrect password. Next try in 0:30" : "Incorrect Password";
            });
            ExpectGone(user, d);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(judged, c.judged);
        ASSERT_EQ(messages.boxes.size(), std::string(c.box).empty() ? 0u : 1u);
        for (const auto& box : messages.boxes) {
            EXPECT_EQ(box.text, c.box);
            EXPECT_EQ(box.caption, "Error");
        }
    }
}

TEST(CheckPassword, AsksWithTheCallersCaptionAndPromptInAMaskedField)
{
    RecordedMessageBoxes messages;
    Opened d;
    std::string label;
    LRESULT mask = 0;
    // The script lives to the end of the test here, so everything its steps write to is declared
    // above it. Using at(0) makes a missing label or field throw instead of reading past the end.
    UserScript user(UserAt("Vardex", d,
                           {[&](const Opened& d) {
                                label = TextOf(d.labels.at(0));
                                mask = SendMessageA(d.fields.at(0), EM_GETPASSWORDCHAR, 0, 0);
                            },
                            Key(VK_ESCAPE)}));
    EXPECT_FALSE(dialogs::CheckPassword("Vardex", "Enter password:", "secret"));
    ExpectGone(user, d);
    EXPECT_EQ(label, "Enter password:");
    EXPECT_EQ(mask, '*');
}

// Carries the wanted caption and the running count through the one LPARAM of the callback. The
// caption is only pointed to and must last until the enumeration ends.
struct ShownCount {
    const std::string* caption;
    int n;
};

BOOL CALLBACK CountIfShown(HWND window, LPARAM param)
{
    auto* count = reinterpret_cast<ShownCount*>(param);
    if (IsWindowVisible(window) && TextOf(window) == *count->caption)
        ++count->n;
    // TRUE keeps the enumeration going, as a count needs all the windows and not just the first
    // match.
    return TRUE;
}

int CountShown(const std::string& caption)
{
    ShownCount count{&caption, 0};
    // Only top-level windows of this thread are looked at, so a window with the same caption in
    // another program can't disturb the count. It must therefore be called on the dialogs' thread.
    EnumThreadWindows(GetCurrentThreadId(), CountIfShown, reinterpret_cast<LPARAM>(&count));
    return count.n;
}

// What a second request to show the main window does while the first one's prompt is open.
TEST(CheckPassword, ASecondCallWhileTheFirstIsOpenReturnsFalseAtOnce)
{
    RecordedMessageBoxes messages;
    Opened d;
    // Starts as true, the wrong answer, so the test fails if the second request never ran.
    bool inner = true;
    int shownDuringInner = 0;
    // Plays inside the first prompt's modal loop, so the second call is nested in the first on one
    // thread. The windows are counted while the first is still open, and 1 means that no second
    // prompt was left beside it.
    const auto secondRequest = [&](const Opened&) {
        // Were the guard missing, this would open a second prompt and wait in it.
        inner = dialogs::CheckPassword(kCaption, kPrompt, "");
        shownDuringInner = CountShown(kCaption);
    };
    bool outer;
    {
        UserScript user(UserAt(kCaption, d, {secondRequest, Type("secret"), Key(VK_RETURN)}));
        outer = dialogs::CheckPassword(kCaption, kPrompt, "secret");
        ExpectGone(user, d);
    }
    EXPECT_FALSE(inner);
    EXPECT_EQ(shownDuringInner, 1);
    EXPECT_TRUE(outer);
    EXPECT_TRUE(messages.boxes.empty());

    // The guard is down again once the first call has returned.
    Opened again;
    UserScript user(UserAt(kCaption, again, {Type("secret"), Key(VK_RETURN)}));
    EXPECT_TRUE(dialogs::CheckPassword(kCaption, kPrompt, "secret"));
    ExpectGone(user, again);
}

// The message box itself, not a recording: the system's "Error" dialog, answered with OK.
TEST(CheckPassword, AWrongPasswordShowsTheRealErrorBox)
{
    Opened d;
    HWND box = nullptr;
    std::string boxText;
    HWND boxOwner = nullptr;
    const auto findBox = [&] {
        // #32770 is the class of the system's own dialogs, which a message box uses. Until it
        // shows, the step returns false and is tried again.
        box = FindShownWindow("Error", "#32770");
        if (!box)
            return false;
        // The box's icon may be a Static control too, one without text, so empty ones are passed
        // over.
        for (HWND child : Children(box))
            if (lstrcmpiA(ClassOf(child).c_str(), "Static") == 0 && !TextOf(child).empty())
                boxText = TextOf(child);
        // The owner is read before the click, because it can't be asked of a box that has closed.
        boxOwner = GetWindow(box, GW_OWNER);
        ClickMouse(GetDlgItem(box, IDOK));
        return true;
    };
    std::vector<UserScript::Step> steps = UserAt(kCaption, d, {Type("wrong"), Key(VK_RETURN)});
    // Comes after the step that presses Enter, since the box opens only once the wrong password
    // has been given.
    steps.push_back(findBox);
    bool result;
    {
        UserScript user(std::move(steps));
        result = dialogs::CheckPassword(kCaption, kPrompt, "secret");
        EXPECT_TRUE(user.Finished());
    }
    EXPECT_FALSE(result);
    // Stops here if no box was found, as the checks after it would then tell nothing about a real
    // one.
    ASSERT_TRUE(box);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(boxText, "Incorrect Password");
    // Application-modal: owned by a window of this thread (the application's own).
    EXPECT_EQ(boxOwner, ui::App().Handle());
}

// ---- AverageCharWidth and MulDiv on the real system

TEST(AverageCharWidth, TruncatesWhatGetTextExtentPointMeasures)
{
    for (int points : {8, 9, 10, 12, 14, 20}) {
        SCOPED_TRACE(points);
        ui::Font font("Tahoma", points);
        ui::Dc dc(nullptr);
        dc.SetFont(font);
        const SIZE extent = dc.TextExtent(dialogs::kAverageCharWidthText);
        const dialogs::DialogBase base = dialogs::AverageCharWidth(dc);
        // The division drops the fraction: 340 / 52 would give 6, where rounding would give 7.
        // Several sizes are tried so that the rule is not checked at one lucky width.
        EXPECT_EQ(base.width, extent.cx / 52);
        EXPECT_EQ(base.height, extent.cy);
    }
}

// The layout depends on this rounding. A product is divided to the nearest whole number, with
// halves away from zero: 36 * 13 / 8 is 58.5 and gives 59. The table checks the system's function
// and the portable one against the same expected values.
TEST(MulDiv, PortableMatchesKernel32)
{
    for (const MulDivCase& c : kMulDivCases) {
        SCOPED_TRACE(testing::Message() << c.number << " * " << c.numerator << " / " << c.denominator);
        EXPECT_EQ(::MulDiv(c.number, c.numerator, c.denominator), c.expected);
        EXPECT_EQ(dialogs::MulDiv(c.number, c.numerator, c.denominator), c.expected);
    }
    // The sweep covers 81 * 27 * 19 = 41553 combinations with every mix of signs and a zero
    // denominator, where the system's function returns -1. ASSERT stops at the first difference
    // instead of reporting thousands.
    for (int number = -40; number <= 40; ++number)
        for (int numerator = -13; numerator <= 13; ++numerator)
            for (int denominator = -9; denominator <= 9; ++denominator)
                ASSERT_EQ(dialogs::MulDiv(number, numerator, denominator), ::MulDiv(number, numerator, denominator))
                    << number << " * " << numerator << " / " << denominator;
}

}  // namespace
