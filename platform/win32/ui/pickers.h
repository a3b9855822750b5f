// The time-of-day picker and the hot-key field.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "platform/win32/ui/controls.h"

namespace ui {

// Edits the time of day of a date-time (days since 30 December 1899, the fraction the time)
// with up and down arrows; the date part is kept as set.
class TimePicker : public Control {
public:
    explicit TimePicker(Form& parent);

    double DateTime() const;
    void SetDateTime(double dateTime);

    // The user changed the time.
    std::function<void()> OnChange;

private:
    void Notify(NMHDR& header) override;

    double date_ = 0;  // the whole days of the value
    bool settingValue_ = false;
};

// Takes a key combination as the user presses it. Its value is a 16-bit shortcut: bit 13
// Shift, bit 14 Ctrl, bit 15 Alt, the virtual-key code in the low bits. A key with no
// modifier or with Shift alone is not taken: Alt is added to it.
class HotKeyField : public Control {
public:
    explicit HotKeyField(Form& parent);
    ~HotKeyField() override;

    std::uint16_t Value() const;
    void SetValue(std::uint16_t shortCut);

    // The field lost the keyboard focus.
    std::function<void()> OnExit;

private:
    // The field's own window procedure, in front of the class's, to see the focus leave.
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC classProc_;
};

}  // namespace ui
