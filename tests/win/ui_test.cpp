// The window toolkit: the application object's loop, quitting, message boxes and error
// report, and the controls' own behaviour.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/ui/application.h"
#include "platform/win32/ui/controls.h"
#include "platform/win32/ui/form.h"
#include "tests/support/pixels.h"
#include "tests/win/user_script.h"

namespace {

// One message box request as the recorder received it. The strings are copies, so a test can read
// them after the call that asked for the box has returned.
struct ShownBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT flags;
    std::vector<HWND> enabledDuring;  // of the windows the test watches
};

// Replaces the process-wide application's message box for one test.
class RecordedBoxes {
public:
    // Installs a callback that holds this object's address, so the recorder must stay where it was
    // built until its destructor runs. With no watched windows, enabledDuring stays empty and says
    // nothing about disabling.
    explicit RecordedBoxes(std::vector<HWND> watched = {}) : watched_(std::move(watched))
    {
        previous_ = ui::App().SetMessageBoxFunction(
            [this](HWND owner, const std::string& text, const std::string& caption, UINT flags) {
                ShownBox box{owner, text, caption, flags, {}};
                // Sampled inside the callback because the windows are usable again by the time
                // MessageBox returns to the test.
                for (HWND window : watched_)
                    if (IsWindowEnabled(window))
                        box.enabledDuring.push_back(window);
                boxes.push_back(box);
                // Answers at once as if the user had pressed OK, so no real box appears and the
                // test never waits for input.
                return IDOK;
            });
    }
    // Puts back the function that was installed before. Nested recorders must therefore end in
    // reverse order, which local variables do.
    ~RecordedBoxes() { ui::App().SetMessageBoxFunction(previous_); }

    std::vector<ShownBox> boxes;

private:
    std::vector<HWND> watched_;
    ui::Application::MessageBoxFunction previous_;
};

TEST(ApplicationMessageBox, IsOwnedByTheActiveWindowAndDisablesTheOthers)
{
    ui::Form other;
    ui::Form active;
    other.Show();
    active.Show();
    SetActiveWindow(active.Handle());
    // The owner check below means nothing unless the activation really took effect, so stop here
    // if it did not.
    ASSERT_EQ(GetActiveWindow(), active.Handle());

    RecordedBoxes recorded({other.Handle()});
    // Asks for MB_TASKMODAL on purpose: 0x2040 goes in, and the recorder must see 0x40, because
    // MB_OK and MB_APPLMODAL are both zero.
    EXPECT_EQ(ui::App().MessageBox("Saved.", "Vardex", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL), IDOK);

    ASSERT_EQ(recorded.boxes.size(), 1u);
    EXPECT_EQ(recorded.boxes[0].owner, active.Handle());
    EXPECT_EQ(recorded.boxes[0].text, "Saved.");
    EXPECT_EQ(recorded.boxes[0].caption, "Vardex");
    // The mode is always application-modal, whatever the caller asked.
    EXPECT_EQ(recorded.boxes[0].flags, UINT(MB_OK | MB_ICONINFORMATION | MB_APPLMODAL));
    // Only windows found enabled are recorded, so an empty list means the other form was disabled
    // while the box was up. The next check shows that it was enabled again afterwards.
    EXPECT_TRUE(recorded.boxes[0].enabledDuring.empty()) << "another window stayed usable";
    EXPECT_TRUE(IsWindowEnabled(other.Handle()));
}

TEST(ApplicationMessageBox, WithoutAnActiveWindowTheApplicationsWindowOwnsIt)
{
    SetActiveWindow(nullptr);
    ASSERT_EQ(GetActiveWindow(), nullptr);
    RecordedBoxes recorded;
    ui::App().MessageBox("Text", "Caption", MB_OK);
    ASSERT_EQ(recorded.boxes.size(), 1u);
    EXPECT_EQ(recorded.boxes[0].owner, ui::App().Handle());
}

TEST(ApplicationErrorReport, ShowsTheTextUnderTheApplicationTitle)
{
    // The title belongs to the process-wide application. It is restored before the first ASSERT,
    // since a failing ASSERT leaves the test at once and would pass the changed title on to later
    // tests.
    const std::string title = ui::App().Title();
    ui::App().SetTitle("Vardex");
    RecordedBoxes recorded;
    ui::App().HandleException(std::runtime_error("File not found"));
    ui::App().SetTitle(title);
    ASSERT_EQ(recorded.boxes.size(), 1u);
    EXPECT_EQ(recorded.boxes[0].text, "File not found");
    EXPECT_EQ(recorded.boxes[0].caption, "Vardex");
    EXPECT_EQ(recorded.boxes[0].flags, UINT(MB_ICONERROR | MB_OK));
}

TEST(ApplicationTitle, DefaultsToTheProgramName)
{
    ui::Application app;
    // The expected text is the name of the test program itself, so renaming the executable means
    // changing this line.
    EXPECT_EQ(app.Title(), "win_dialog_tests");
    app.SetTitle("Vardex");
    EXPECT_EQ(TextOf(app.Handle()), "Vardex");
}

// A form that counts WM_APP and throws on WM_APP + 1.
class TestForm : public ui::Form {
public:
    using ui::Form::Form;
    int apps = 0;

protected:
    // The two test messages stop here and everything else goes on to the form. The exception
    // leaves this override, so catching it is up to the code that called it.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP) {
            ++apps;
            return 0;
        }
        if (message == WM_APP + 1)
            throw std::runtime_error("I/O error 32");
        return ui::Form::HandleMessage(message, wParam, lParam);
    }
};

TEST(ApplicationErrorReport, CatchesWhatAMessageHandlerThrows)
{
    TestForm form;
    RecordedBoxes recorded;
    // SendMessageA runs the handler before it returns, so no pumping is needed and the box is
    // already recorded. The second message then proves that the form still handles messages after
    // the exception.
    SendMessageA(form.Handle(), WM_APP + 1, 0, 0);
    SendMessageA(form.Handle(), WM_APP, 0, 0);
    ASSERT_EQ(recorded.boxes.size(), 1u);
    EXPECT_EQ(recorded.boxes[0].text, "I/O error 32");
    EXPECT_EQ(form.apps, 1) << "the form stopped working";
}

TEST(ApplicationLoop, ProcessMessagesHandlesWhatIsPendingAndReturns)
{
    TestForm form;
    // Posted messages only wait in the queue, so apps stays 0 until PumpMessages dispatches all
    // three.
    for (int i = 0; i < 3; ++i)
        PostMessageA(form.Handle(), WM_APP, 0, 0);
    ui::App().PumpMessages();
    EXPECT_EQ(form.apps, 3);
    ui::App().PumpMessages();  // nothing pending: returns at once
    EXPECT_EQ(form.apps, 3);
}

// The tests that quit use an application of their own: quitting is for good.
TEST(ApplicationLoop, QuitReceivedOnceALoopTakesTheQuitMessage)
{
    ui::Application app;
    app.Quit();
    EXPECT_FALSE(app.QuitReceived());
    app.PumpMessages();
    EXPECT_TRUE(app.QuitReceived());
}

TEST(ApplicationLoop, ClosingTheMainFormEndsTheRun)
{
    ui::Application app;
    TestForm main(app);
    app.SetMainForm(&main);
    main.Show();
    // The close box is pressed before Run, because Run blocks until the application quits and
    // nothing after it could end the loop.
    PressCloseBox(main.Handle());
    app.Run();
    EXPECT_TRUE(app.QuitReceived());
    EXPECT_FALSE(IsWindowVisible(main.Handle()));
}

TEST(ModalForm, EndsWithCancelWhenTheApplicationQuits)
{
    ui::Application app;
    ui::Form form(app);
    // Quitting first leaves the modal loop a pending quit to find. No scripted user is needed, but
    // a loop that ignored the quit would hang here.
    app.Quit();
    EXPECT_EQ(form.ShowDialog(), ui::DialogResult::Cancel);
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
}

TEST(ModalForm, DisablesTheOtherWindowsUntilItEnds)
{
    ui::Form main;
    main.Show();
    ui::Form dialog;
    dialog.SetCaption("Modal form test");
    // Starts with the value that fails the test, so a script step that never finds the dialog
    // cannot pass by accident.
    bool mainEnabledDuring = true;
    // ShowDialog blocks, so the script has to be set up before it. The step returns false while
    // the dialog is not on screen and true once it has pressed the close box.
    UserScript user({[&] {
        HWND shown = FindShownWindow("Modal form test");
        if (!shown)
            return false;
        // Read before the close box is pressed, since the main form is enabled again when the
        // dialog ends.
        mainEnabledDuring = IsWindowEnabled(main.Handle());
        PressCloseBox(shown);
        return true;
    }});
    EXPECT_EQ(dialog.ShowDialog(), ui::DialogResult::Cancel);
    EXPECT_TRUE(user.Finished());
    EXPECT_FALSE(mainEnabledDuring);
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
}

TEST(Label, SizesItselfToItsText)
{
    ui::Form form;
    ui::Dc dc(form.Handle());
    // Text extents depend on the selected font, so the measuring context must use the form's font
    // for its results to match the labels.
    dc.SetFont(form.GetFont());
    for (const char* text : {"Enter password:", "Confirm password:", "W", "A longer label, with blanks & signs"}) {
        SCOPED_TRACE(text);
        ui::Label& label = form.Add<ui::Label>(text);
        const SIZE extent = dc.TextExtent(text);
        EXPECT_EQ(label.Width(), extent.cx);
        EXPECT_EQ(label.Height(), extent.cy);
        // Doubling the text changes the needed width, which shows that the label resizes on
        // SetText and not just when it is created.
        label.SetText(std::string(text) + text);
        EXPECT_EQ(label.Width(), dc.TextExtent(std::string(text) + text).cx);
    }
}

TEST(Font, HeightFollowsThePointSizeAtTheScreensResolution)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // The heights in the table hold only at 96 dots per inch. At 120, for example, 8 points would
    // be about 13 pixels instead of 11.
    ASSERT_EQ(dpi, 96);
    // Each height is points * 96 / 72, rounded and negated: 8 points give 10.67, so -11, and 10
    // points give 13.33, so -13. A negative lfHeight asks for the height of the characters without
    // internal leading; a positive one would mean the whole cell.
    const struct {
        int points;
        LONG height;
    } cases[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {24, -32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        ui::Font font("Tahoma", c.points);
        LOGFONTA lf{};
        ASSERT_TRUE(GetObjectA(font.Handle(), sizeof lf, &lf));
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    }
}

TEST(Edit, OnlyTheUsersChangesCountAsModified)
{
    ui::Form form;
    ui::Edit& edit = form.Add<ui::Edit>("initial", '*');
    EXPECT_FALSE(edit.Modified());
    TypeChars(edit.Handle(), "x");
    // Lets the edit control handle any typed character still in the queue before the flag is read.
    ui::App().PumpMessages();
    EXPECT_TRUE(edit.Modified());
    // The flag is set at this point, so the check that follows proves that SetText clears it, not
    // merely that it leaves it alone.
    edit.SetText("put in by the program");
    EXPECT_FALSE(edit.Modified());
    EXPECT_EQ(edit.Text(), "put in by the program");
}

// Colour counts in a control's own drawing, printed into a memory bitmap.
struct Inks {
    int green = 0;
    int red = 0;
};

// Counts strongly coloured pixels only. RGB(0, 128, 0) counts as green and RGB(200, 0, 0) as red,
// while black, white and greys count as neither because their channels are equal. No pixel can
// count as both.
Inks InksOf(HWND control)
{
    Inks inks;
    for (const std::uint32_t p : PrintClient(control)) {
        const COLORREF c = ColorOf(p);
        if (GetGValue(c) > 100 && GetRValue(c) < 60 && GetBValue(c) < 60)
            ++inks.green;
        if (GetRValue(c) > 150 && GetGValue(c) < 60 && GetBValue(c) < 60)
            ++inks.red;
    }
    return inks;
}

TEST(Button, OkShowsAGreenCheckMarkAndCancelARedCross)
{
    ui::Form form;
    ui::Button& ok = form.Add<ui::Button>(ui::ButtonKind::OK, "OK");
    ui::Button& cancel = form.Add<ui::Button>(ui::ButtonKind::Cancel, "Cancel");
    // The control case: a button with a caption but no mark shows that the face, border and text
    // add no red or green of their own.
    ui::Button& plain = form.Add<ui::Button>(ui::ButtonKind::Custom, "Plain");
    ok.SetBounds(0, 0, 75, 23);
    cancel.SetBounds(80, 0, 75, 23);
    plain.SetBounds(160, 0, 75, 23);
    const Inks okInks = InksOf(ok.Handle());
    const Inks cancelInks = InksOf(cancel.Handle());
    const Inks plainInks = InksOf(plain.Handle());
    // Asks for more than a few stray pixels without fixing the exact shape or size of the mark.
    EXPECT_GT(okInks.green, 10);
    EXPECT_EQ(okInks.red, 0);
    EXPECT_GT(cancelInks.red, 10);
    EXPECT_EQ(cancelInks.green, 0);
    // Neither count can be negative, so a sum of zero means that both are zero.
    EXPECT_EQ(plainInks.red + plainInks.green, 0);
}

}  // namespace
