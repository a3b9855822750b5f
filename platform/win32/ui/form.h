// A form: a top-level window owned by the application's window, holding controls, shown
// plain or modally.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/ui/application.h"
#include "platform/win32/ui/graphics.h"
#include "platform/win32/ui/window.h"

namespace ui {

class Control;
class Button;
class CommandTable;
class Menu;

// How a modal form ended; None while it runs.
enum class DialogResult { None, Ok, Cancel };

enum class WindowState { Normal, Maximized };

class Form : public Window {
public:
    // A hidden form with a dialog border: fixed size, a title bar with the close box only.
    explicit Form(Application& application = App());
    ~Form() override;

    Application& GetApplication() const { return application_; }
    const Font& GetFont() const { return *font_; }
    // For the form and the controls added after; the font must outlive the form.
    void SetFont(const Font& font);
    // The form and each of its controls in font `from` take `to` instead (for another DPI);
    // the bars then fit themselves to it. `to` must outlive the form.
    void ReplaceFont(const Font& from, const Font& to);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    void SetClientSize(int width, int height);
    SIZE ClientSize() const;
    void CenterOnScreen();

    // The form creates and owns its controls; they go when it goes. Creation order is the
    // tab order.
    template <class T, class... Args>
    T& Add(Args&&... args)
    {
        auto control = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& result = *control;
        controls_.push_back(std::move(control));
        // A form being built is restacked once, when it first shows.
        restackPending_ = true;
        if (IsWindowVisible(Handle()))
            Restack();
        return result;
    }
    // The control that has the focus when the form is activated.
    void SetActiveControl(Control& control);

    // The form's commands: its menu items and the keys of their shortcuts run them. The list
    // must outlive the form.
    void SetActions(CommandTable& actions);
    // The form's menu bar, refreshed from its actions each time a menu opens. The client size
    // set afterwards leaves room for it.
    void SetMenu(Menu& menu);

    // How Show shows the form; a visible form changes at once.
    void SetWindowState(WindowState state);
    WindowState GetWindowState() const { return windowState_; }

    void Show();
    void Hide();
    // As the close box: a modal form ends with Cancel, any other form hides, and the main
    // form quits the application.
    void Close();

    // Shows the form with the thread's other windows disabled and handles the application's
    // messages until a result other than None is set (or the application's WM_QUIT arrives: Cancel).
    DialogResult ShowDialog();
    DialogResult GetDialogResult() const { return dialogResult_; }
    void SetDialogResult(DialogResult result) { dialogResult_ = result; }

    // The button Enter clicks: the focused button, else the one marked default.
    Button* CurrentDefaultButton() const;
    Button* CancelButton() const;

    int NextControlId() { return nextControlId_++; }

    // Key preview: OnKeyDown sees each key pressed in the form or any of its controls before
    // the control does; the key still goes on to the control.
    bool keyPreview = false;
    std::function<void(WPARAM key)> OnKeyDown;
    // The mouse moved over the form or one of its controls.
    std::function<void()> OnMouseMove;
    // The form became the active window.
    std::function<void()> OnActivate;
    // The DPI the form is shown at: its monitor's.
    int Dpi() const { return dpi_; }
    // The form went to a monitor of another DPI (WM_DPICHANGED) and has taken the size the
    // system suggests. Without a handler every control is moved, sized and given its font in
    // proportion.
    std::function<void(int oldDpi, int newDpi)> OnDpiChanged;
    // Another of the form's controls got the keyboard focus.
    std::function<void()> OnFocusChange;

protected:
    // A form of its own window class and styles, for forms without the dialog frame.
    Form(Application& application, const char* className, DWORD exStyle, DWORD style);

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class Control;
    friend class Menu;
    // A shortcut of the form's actions is taken here.
    bool PreviewMessage(const MSG& message) override;
    // The mouse as the tooltips of the form's controls need it (they do not subclass the form).
    void RelayToToolTips(const MSG& message);
    bool TakesDialogKeys() const override { return true; }
    void ApplicationIconChanged(const Application& application) override;
    void ShowApplicationIcon();

    Control* FindControl(HWND window) const;
    // A control made later lies below the earlier ones: group boxes and tab controls go
    // back under all of them.
    void Restack();
    bool restackPending_ = false;
    void FocusActiveControl();
    void RepaintButtons();
    void FocusChanged();
    void DpiChanged(int newDpi, const RECT& suggested);
    void ScaleControls(int oldDpi, int newDpi);

    Application& application_;
    const Font* font_;
    std::vector<std::unique_ptr<Control>> controls_;
    HWND activeControl_ = nullptr;
    CommandTable* actions_ = nullptr;
    Menu* menu_ = nullptr;
    DialogResult dialogResult_ = DialogResult::None;
    bool modal_ = false;
    WindowState windowState_ = WindowState::Normal;
    int nextControlId_ = 100;
    int dpi_ = 0;
    // The fonts made for another DPI, each from the font a control had.
    std::vector<std::unique_ptr<Font>> dpiFonts_;
};

}  // namespace ui
