/*
 * Wraps two system controls and converts their values. TimePicker keeps the whole days itself and
 * lets the control edit only the time; a flag separates its own changes from the user's.
 * HotKeyField translates between the control's key and modifier bytes and a 16-bit shortcut. It
 * also puts its own window procedure in front of the class's, finds its object through a window
 * property, and reports the loss of focus through OnExit.
 */
#include "platform/win32/ui/pickers.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/shortcut.h"

namespace ui {

namespace {

constexpr double kMsPerDay = 24.0 * 60 * 60 * 1000;

}  // namespace

// ---- TimePicker

TimePicker::TimePicker(Form& parent)
    : Control(parent, DATETIMEPICK_CLASSA, WS_TABSTOP | DTS_TIMEFORMAT | DTS_UPDOWN, 0, "", 0)
{
    // Gives the control a defined start, midnight on day 0, in place of the current time it shows
    // by default.
    SetDateTime(0);
}

double TimePicker::DateTime() const
{
    SYSTEMTIME time{};
    if (SendMessageW(Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID)
        return date_;
    // 18:00 is 64,800,000 ms or 0.75 of a day: with date_ 2 the result is 2.75, with date_ -2 it
    // is -2.75.
    const double ms = ((time.wHour * 60.0 + time.wMinute) * 60 + time.wSecond) * 1000 + time.wMilliseconds;
    // Before the epoch the time counts away from zero, as the whole days do.
    return date_ < 0 ? date_ - ms / kMsPerDay : date_ + ms / kMsPerDay;
}

void TimePicker::SetDateTime(double dateTime)
{
    // Truncation goes towards zero, so -2.75 splits into day -2 and a time of 0.75, which DateTime
    // joins again.
    date_ = std::trunc(dateTime);
    auto ms = static_cast<long long>(std::llround(std::fabs(dateTime - date_) * kMsPerDay));
    // Rounding can reach a full 86,400,000 ms, which would make hour 24; the cap turns it into
    // 23:59:59.999.
    ms = std::min<long long>(ms, static_cast<long long>(kMsPerDay) - 1);
    // The control needs a valid date around the time; which one does not matter.
    SYSTEMTIME time{};
    time.wYear = 2000;
    time.wMonth = 1;
    time.wDay = 1;
    time.wDayOfWeek = 6;
    // For example, 45,296,789 ms comes apart as 12:34:56.789.
    time.wMilliseconds = static_cast<WORD>(ms % 1000);
    time.wSecond = static_cast<WORD>(ms / 1000 % 60);
    time.wMinute = static_cast<WORD>(ms / 60000 % 60);
    time.wHour = static_cast<WORD>(ms / 3600000);
    // While the flag is set, a change notice sent during the call does not reach OnChange, which
    // is for the user's changes.
    settingValue_ = true;
    SendMessageW(Handle(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    settingValue_ = false;
}

void TimePicker::Notify(NMHDR& header)
{
    if (header.code == DTN_DATETIMECHANGE && !settingValue_ && OnChange)
        OnChange();
}

// ---- HotKeyField

namespace {

const wchar_t kFieldProperty[] = L"VardexHotKeyField";

}  // namespace

HotKeyField::HotKeyField(Form& parent) : Control(parent, HOTKEY_CLASSA, WS_TABSTOP, WS_EX_CLIENTEDGE, "", 0)
{
    // A plain key or Shift with a key would take the key from every program: Alt is added.
    SendMessageW(Handle(), HKM_SETRULES, HKCOMB_NONE | HKCOMB_S, MAKELPARAM(HOTKEYF_ALT, 0));
    // The property must be there before the procedure is swapped: without it SubclassProc cannot
    // find the object and bypasses the class's procedure.
    SetPropW(Handle(), kFieldProperty, this);
    classProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HotKeyField::SubclassProc)));
    SetWindowPos(Handle(), nullptr, 0, 0, 0, Edit::DefaultHeight(parent.GetFont()),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HotKeyField::~HotKeyField()
{
    // If the window went first, WM_NCDESTROY has already undone the subclassing. A property still
    // present means that the procedure is still ours to put back.
    if (IsWindow(Handle()) && GetPropW(Handle(), kFieldProperty)) {
        RemovePropW(Handle(), kFieldProperty);
        SetWindowLongPtrW(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(classProc_));
    }
}

std::uint16_t HotKeyField::Value() const
{
    const auto hotKey = static_cast<WORD>(SendMessageW(Handle(), HKM_GETHOTKEY, 0, 0));
    const BYTE modifiers = HIBYTE(hotKey);
    // Ctrl+Shift+A has key 0x41 and sets bits 14 and 13, giving 0x6041. Modifiers without a key
    // count as no shortcut, 0.
    std::uint16_t shortCut = LOBYTE(hotKey);
    if (shortCut == 0)
        return 0;
    if (modifiers & HOTKEYF_SHIFT)
        shortCut |= platform::kShiftBit;
    if (modifiers & HOTKEYF_CONTROL)
        shortCut |= platform::kCtrlBit;
    if (modifiers & HOTKEYF_ALT)
        shortCut |= platform::kAltBit;
    return shortCut;
}

void HotKeyField::SetValue(std::uint16_t shortCut)
{
    BYTE modifiers = 0;
    if (shortCut & platform::kShiftBit)
        modifiers |= HOTKEYF_SHIFT;
    if (shortCut & platform::kCtrlBit)
        modifiers |= HOTKEYF_CONTROL;
    if (shortCut & platform::kAltBit)
        modifiers |= HOTKEYF_ALT;
    // The reverse of Value: 0x6041 is sent as 0x0341, the modifiers in the high byte and the key
    // in the low one.
    SendMessageW(Handle(), HKM_SETHOTKEY, MAKEWORD(shortCut & 0xFF, modifiers), 0);
}

LRESULT CALLBACK HotKeyField::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<HotKeyField*>(GetPropW(window, kFieldProperty));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    const WNDPROC classProc = self->classProc_;
    // The last message the window gets: the subclassing is undone here, and the class's procedure
    // still receives the message for its own clean-up.
    if (message == WM_NCDESTROY) {
        RemovePropW(window, kFieldProperty);
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(classProc));
        return CallWindowProcW(classProc, window, message, wParam, lParam);
    }
    // The class goes first, so OnExit runs when the control has finished its own handling of the
    // lost focus.
    const LRESULT result = CallWindowProcW(classProc, window, message, wParam, lParam);
    if (message == WM_KILLFOCUS && self->OnExit) {
        // An exception must not unwind through the system's frames: it ends here, reported.
        try {
            self->OnExit();
        } catch (const std::exception& e) {
            self->Parent().GetApplication().HandleException(e);
        }
    }
    return result;
}

}  // namespace ui
