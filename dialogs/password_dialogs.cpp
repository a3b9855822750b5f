/*
 * Builds modal password dialogs in code, runs them, and hands the typed text back only after an OK
 * on a changed field. Both prompts go through RunPasswordDialog, which adds the controls, has
 * LayOut place them by the form's font and lays them out again when the DPI changes. CheckPassword
 * puts a masked prompt in front of a judge and shows its refusal in an error box; the overload
 * taking a stored password wraps store::VerifyPassword as such a judge. A flag shared by all
 * checks keeps a second one from starting while one runs.
 */
#include "dialogs/password_dialogs.h"

#include <windows.h>

#include <memory>

#include "platform/win32/ui/controls.h"
#include "platform/win32/ui/dpi.h"
#include "platform/win32/ui/form.h"
#include "platform/win32/wide_text.h"
#include "store/password_store.h"

namespace dialogs {

namespace {

constexpr int kFieldMaxLength = 255;

// The dialog's controls; the layout places them for the form's font.
struct PasswordControls {
    int fieldCount = 1;
    ui::Label* labels[2] = {};
    ui::Edit* fields[2] = {};
    ui::Button* ok = nullptr;
    ui::Button* cancel = nullptr;
};

// Runs before the dialog is shown and again after each DPI change. It measures the form's current
// font, so a new font must be in the form before the call.
void LayOut(ui::Form& form, const PasswordControls& c)
{
    DialogBase base;
    {
        ui::Dc dc(form.Handle());
        dc.SetFont(form.GetFont());
        base = AverageCharWidth(dc);
    }
    // Any count but 1 takes the two-field layout, and the control arrays hold two, so fieldCount
    // must be 1 or 2.
    const PasswordDialogLayout layout = c.fieldCount == 1 ? OneFieldLayout(base) : TwoFieldLayout(base);
    form.SetClientSize(layout.clientWidth, layout.clientHeight);
    for (int i = 0; i < c.fieldCount; ++i) {
        c.labels[i]->SetPosition(layout.labels[i].left, layout.labels[i].top);
        c.fields[i]->SetBounds(layout.fields[i].left, layout.fields[i].top, layout.fields[i].width,
                               ui::Edit::DefaultHeight(form.GetFont()));
    }
    c.ok->SetBounds(layout.ok.left, layout.ok.top, layout.ok.width, layout.ok.height);
    c.cancel->SetBounds(layout.cancel.left, layout.cancel.top, layout.cancel.width, layout.cancel.height);
}

// The dialog common to both prompts, fieldCount fields; values change only on a true result.
bool RunPasswordDialog(const std::string& caption, int fieldCount, const std::string* prompts, std::string* values,
                       char maskChar)
{
    // Made before the form, so that it goes after the controls using it.
    std::unique_ptr<ui::Font> dpiFont;
    ui::Form form;
    form.SetCaption(caption);
    PasswordControls controls;
    controls.fieldCount = fieldCount;
    ui::Edit** fields = controls.fields;
    for (int i = 0; i < fieldCount; ++i) {
        controls.labels[i] = &form.Add<ui::Label>(prompts[i]);
        auto& field = form.Add<ui::Edit>(values[i], maskChar);
        field.SetMaxLength(kFieldMaxLength);
        fields[i] = &field;
    }
    controls.ok = &form.Add<ui::Button>(ui::ButtonKind::OK, "OK");
    controls.cancel = &form.Add<ui::Button>(ui::ButtonKind::Cancel, "Cancel");
    LayOut(form, controls);
    form.CenterOnScreen();

    // On a monitor of another DPI: the form's font made for it, and the same layout in it, where
    // the system put the dialog.
    form.OnDpiChanged = [&](int, int newDpi) {
        LOGFONTW logFont{};
        // Each change starts from the default font, not from the last scaled one, so rounding does
        // not add up as the dialog moves between monitors.
        GetObjectW(ui::Font::FormDefault().Handle(), sizeof logFont, &logFont);
        logFont.lfHeight = ui::ScaleToDpi(logFont.lfHeight, ui::WindowDpi(nullptr), newDpi);
        // With 0, Windows picks the width that suits the new height.
        logFont.lfWidth = 0;
        auto font = std::make_unique<ui::Font>(logFont);
        form.ReplaceFont(form.GetFont(), *font);
        // The assignment destroys the font of the previous change, so it has to come after
        // ReplaceFont has taken the form off it.
        dpiFont = std::move(font);
        LayOut(form, controls);
        InvalidateRect(form.Handle(), nullptr, TRUE);
    };

    fields[0]->SelectAll();
    form.SetActiveControl(*fields[0]);

    if (form.ShowDialog() != ui::DialogResult::Ok)
        return false;
    bool changed = false;
    for (int i = 0; i < fieldCount; ++i)
        changed = changed || fields[i]->Modified();
    if (!changed)
        return false;
    for (int i = 0; i < fieldCount; ++i)
        values[i] = fields[i]->Text();
    return true;
}

// True exactly while a CheckPassword call runs.
bool checkingPassword = false;

}  // namespace

DialogBase AverageCharWidth(const ui::Dc& dc)
{
    SIZE extent{};
    // The letters are ASCII, so the wide text has one unit per letter and the length of 52 still
    // fits.
    GetTextExtentPointW(dc.Handle(), platform::Wide(kAverageCharWidthText).c_str(), kAverageCharWidthLength, &extent);
    return AverageCharWidthFromExtent(extent.cx, extent.cy);
}

bool PasswordPrompt(const std::string& caption, const std::string& prompt, std::string& value, char maskChar)
{
    return RunPasswordDialog(caption, 1, &prompt, &value, maskChar);
}

bool NewPasswordPrompt(const std::string& caption, const std::string& prompt1, const std::string& prompt2,
                       std::string& value1, std::string& value2, char maskChar)
{
    // RunPasswordDialog works on arrays, so the pair is copied in and goes back to the caller only
    // on true. PasswordPrompt passes its single strings as arrays of one.
    const std::string prompts[2] = {prompt1, prompt2};
    std::string values[2] = {value1, value2};
    if (!RunPasswordDialog(caption, 2, prompts, values, maskChar))
        return false;
    value1 = values[0];
    value2 = values[1];
    return true;
}

bool CheckPassword(const std::string& caption, const std::string& prompt, const PasswordJudge& judge)
{
    if (checkingPassword)
        return false;
    checkingPassword = true;
    // Clears the flag on every way out, exceptions included. It is still set while the judge runs
    // and the error box is open, so a nested call is refused then too.
    struct Guard {
        ~Guard() { checkingPassword = false; }
    } guard;

    std::string typed;
    // OK on an untouched field ends here as well: the judge is not asked and no error box appears.
    if (!PasswordPrompt(caption, prompt, typed, '*'))
        return false;
    const std::string refusal = judge(typed);
    if (refusal.empty())
        return true;
    ui::App().MessageBox(refusal, "Error", MB_ICONERROR | MB_OK);
    return false;
}

bool CheckPassword(const std::string& caption, const std::string& prompt, const std::string& expected,
                   const std::function<void(const std::string& typed)>& verified)
{
    return CheckPassword(caption, prompt, [&](const std::string& typed) -> std::string {
        if (!store::VerifyPassword(expected, typed))
            return "Incorrect Password";
        if (verified)
            verified(typed);
        return {};
    });
}

}  // namespace dialogs
