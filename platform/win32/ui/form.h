// A form: a top-level window owned by the application's window, holding controls, shown
// plain or modally.
#pragma once

#include <windows.h>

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

// How a modal form ended: the dialog manager's IDOK and IDCANCEL.
enum ModalResult { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL };

class Form : public Window {
public:
    // A hidden form with a dialog border: fixed size, a title bar with the close box only.
    explicit Form(Application& application = App());
    ~Form() override;

    Application& GetApplication() const { return application_; }
    const Font& GetFont() const { return *font_; }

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
        return result;
    }
    // The control that has the focus when the form is activated.
    void SetActiveControl(Control& control);

    void Show();
    void Hide();
    // As the close box: a modal form ends with mrCancel, any other form hides, and the main
    // form terminates the application.
    void Close();

    // Shows the form with the thread's other windows disabled and handles the application's
    // messages until a modal result is set (or the application terminates: mrCancel).
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }

    // The button Enter clicks: the focused button, else the one marked default.
    Button* CurrentDefaultButton() const;
    Button* CancelButton() const;

    int NextControlId() { return nextControlId_++; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    Control* FindControl(HWND window) const;
    void FocusActiveControl();
    void RepaintButtons();

    Application& application_;
    const Font* font_;
    std::vector<std::unique_ptr<Control>> controls_;
    HWND activeControl_ = nullptr;
    int modalResult_ = mrNone;
    bool modal_ = false;
    int nextControlId_ = 100;
};

}  // namespace ui
