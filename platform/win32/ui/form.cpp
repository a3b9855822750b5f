/*
 * Drives a top-level window that owns its controls and passes the system's messages on to them.
 * PreviewMessage sees keys and mouse moves first and may take a key as a shortcut; HandleMessage
 * turns notifications into calls on the control found by its window handle. dialogResult_ and
 * modal_ tie closing to the loop in ShowDialog, activeControl_ carries the focus from one
 * activation to the next, and dpi_ is the base of the next scaling. The action table and the fonts
 * passed in are borrowed and must outlive the form.
 */
#include "platform/win32/ui/form.h"

#include <commctrl.h>

#include <exception>

#include "common/names.h"
#include "platform/shortcut.h"
#include "platform/win32/ui/actions.h"
#include "platform/win32/ui/controls.h"
#include "platform/win32/ui/dpi.h"
#include "platform/win32/wide_text.h"

namespace ui {

namespace {


}  // namespace

Form::Form(Application& application)
    : Form(application, names::kFormClass, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT,
           WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN)
{
    // A fixed-size dialog: only Move and Close stay in the system menu.
    HMENU menu = GetSystemMenu(Handle(), FALSE);
    // GetSystemMenu with FALSE gives this window its own copy of the menu, so the deletions leave
    // other windows alone.
    for (UINT command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE})
        DeleteMenu(menu, command, MF_BYCOMMAND);
}

Form::Form(Application& application, const char* className, DWORD exStyle, DWORD style)
    : application_(application), font_(&Font::FormDefault())
{
    WindowArgs args;
    args.className = className;
    args.style = style;
    args.exStyle = exStyle;
    args.parent = application_.Handle();
    // The font, icon and DPI steps below need the window handle, so they follow Create.
    Create(args);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_->Handle()), FALSE);
    ShowApplicationIcon();
    dpi_ = WindowDpi(Handle());
}

void Form::DpiChanged(int newDpi, const RECT& suggested)
{
    // dpi_ changes before the resize because SetWindowPos sends WM_SIZE at once, and whatever runs
    // from it should read the new value from Dpi().
    const int oldDpi = dpi_;
    dpi_ = newDpi;
    SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Without a positive old DPI there is no ratio to scale by: MulDiv returns -1 for a divisor of
    // 0.
    if (oldDpi <= 0 || oldDpi == newDpi)
        return;
    if (OnDpiChanged)
        OnDpiChanged(oldDpi, newDpi);
    else
        ScaleControls(oldDpi, newDpi);
}

void Form::ScaleControls(int oldDpi, int newDpi)
{
    // Pairs each old font handle with its replacement, so controls that shared a font share the
    // new one too.
    std::vector<std::pair<HFONT, const Font*>> made;
    auto scaledFont = [&](const Font& font) -> const Font& {
        for (const auto& [from, to] : made)
            if (from == font.Handle())
                return *to;
        LOGFONTW logFont{};
        GetObjectW(font.Handle(), sizeof logFont, &logFont);
        // From 96 to 144 DPI a height of -12 becomes -18, still negative and so still a character
        // height. A width of 0 stays 0, which leaves it to the system.
        logFont.lfHeight = ScaleToDpi(logFont.lfHeight, oldDpi, newDpi);
        logFont.lfWidth = ScaleToDpi(logFont.lfWidth, oldDpi, newDpi);
        // Growing the vector moves the pointers, not the Font objects, so references handed out
        // stay valid. The fonts are kept until the form goes, since the form and its controls
        // refer to them.
        dpiFonts_.push_back(std::make_unique<Font>(logFont));
        made.emplace_back(font.Handle(), dpiFonts_.back().get());
        return *dpiFonts_.back();
    };
    font_ = &scaledFont(*font_);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_->Handle()), FALSE);
    for (const auto& control : controls_) {
        // In the coordinates of the window it lies in: a panel's client for what it holds.
        const HWND window = control->Handle();
        RECT r{};
        GetWindowRect(window, &r);
        // The rectangle is passed as two points, taken from screen coordinates to those of the
        // parent.
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
        // Width and height are scaled by themselves, not derived from scaled edges, so controls of
        // equal size stay equal. From 96 to 144 DPI a left of 10 and a width of 80 become 15 and
        // 120. The font must come after this, or the size set here would undo a label's fit.
        SetWindowPos(window, nullptr, ScaleToDpi(r.left, oldDpi, newDpi), ScaleToDpi(r.top, oldDpi, newDpi),
                     ScaleToDpi(r.right - r.left, oldDpi, newDpi), ScaleToDpi(r.bottom - r.top, oldDpi, newDpi),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // Labels fit their text again in the new font.
        control->SetFont(scaledFont(control->GetFont()));
    }
    InvalidateRect(Handle(), nullptr, TRUE);
}

void Form::ApplicationIconChanged(const Application& application)
{
    if (&application == &application_)
        ShowApplicationIcon();
}

void Form::ShowApplicationIcon()
{
    // A dialog frame shows no icon in its caption: dialogs stay as they are.
    if (GetWindowLongPtrW(Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME)
        return;
    const auto icon = reinterpret_cast<LPARAM>(application_.Icon());
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, icon);
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, icon);
}

void Form::SetActions(CommandTable& actions) { actions_ = &actions; }

void Form::SetMenu(Menu& menu)
{
    // The earlier menu is detached, not destroyed: it still belongs to its caller.
    if (menu_)
        menu_->window_ = nullptr;
    menu_ = &menu;
    menu.window_ = Handle();
    menu.Refresh();
    ::SetMenu(Handle(), menu.Handle());
}

void Form::SetFont(const Font& font)
{
    font_ = &font;
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_->Handle()), TRUE);
}

void Form::ReplaceFont(const Font& from, const Font& to)
{
    // Fonts are matched by the address of the Font object, so an identical font held by another
    // object is left as it is.
    if (font_ == &from)
        SetFont(to);
    for (const auto& control : controls_)
        if (&control->GetFont() == &from)
            control->SetFont(to);
    // A second pass, so that fitting starts when the controls have their final fonts.
    for (const auto& control : controls_)
        control->ParentResized();
}

Form::~Form()
{
    // The menu is the caller's: the window must not destroy it with itself.
    if (menu_) {
        ::SetMenu(Handle(), nullptr);
        // The menu may outlive the form and must not keep the handle of a dead window.
        menu_->window_ = nullptr;
    }
    // Controls go first, while the form's window and the fonts in dpiFonts_ still exist. Left to
    // member destruction, dpiFonts_ would go before controls_, as it is declared later.
    controls_.clear();
    Destroy();
}

std::string Form::Caption() const { return platform::WindowText(Handle()); }

void Form::SetCaption(const std::string& caption) { SetWindowTextW(Handle(), platform::Wide(caption).c_str()); }

void Form::SetClientSize(int width, int height)
{
    // The frame grows this rectangle outwards, taking left and top below zero, so the outer size
    // is the difference of the edges.
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)), GetMenu(Handle()) != nullptr,
                       static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
    SetWindowPos(Handle(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE Form::ClientSize() const
{
    RECT r{};
    GetClientRect(Handle(), &r);
    return SIZE{r.right, r.bottom};
}

void Form::CenterOnScreen()
{
    RECT r{};
    GetWindowRect(Handle(), &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // Centres on the primary screen: a form 400 wide on a screen 1920 wide gets a left of 760.
    SetWindowPos(Handle(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::SetActiveControl(Control& control)
{
    // Remembered even while the form is inactive; WM_ACTIVATE applies it later.
    activeControl_ = control.Handle();
    if (GetActiveWindow() == Handle())
        FocusActiveControl();
}

void Form::FocusActiveControl()
{
    // The remembered window may have been destroyed since; the first tab stop then takes its
    // place.
    HWND target =
        activeControl_ && IsWindow(activeControl_) ? activeControl_ : GetNextDlgTabItem(Handle(), nullptr, FALSE);
    if (target)
        SetFocus(target);
}

void Form::SetWindowState(WindowState state)
{
    // A hidden form just remembers the state until Show uses it.
    windowState_ = state;
    if (IsWindowVisible(Handle()))
        ShowWindow(Handle(), state == WindowState::Maximized ? SW_MAXIMIZE : SW_RESTORE);
}

void Form::Show()
{
    ShowWindow(Handle(), windowState_ == WindowState::Maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
    SetForegroundWindow(Handle());
}

void Form::Hide() { ShowWindow(Handle(), SW_HIDE); }

void Form::Close() { SendMessageW(Handle(), WM_CLOSE, 0, 0); }

DialogResult Form::ShowDialog()
{
    HWND previous = GetActiveWindow();
    // Cleared so that a form shown a second time does not end at once with its former result.
    dialogResult_ = DialogResult::None;
    // Makes WM_CLOSE set a result instead of hiding the form.
    modal_ = true;
    {
        DisabledTaskWindows others(Handle());
        Show();
        while (dialogResult_ == DialogResult::None) {
            application_.HandleMessage();
            // A quit overrides a result set during the same pass.
            if (application_.QuitReceived())
                dialogResult_ = DialogResult::Cancel;
        }
        // The others come back before this one hides, so the activation can return to them.
    }
    Hide();
    modal_ = false;
    // The previous window may have been destroyed or hidden while the loop ran.
    if (previous && IsWindow(previous) && IsWindowVisible(previous))
        SetActiveWindow(previous);
    return dialogResult_;
}

Control* Form::FindControl(HWND window) const
{
    if (!window)
        return nullptr;
    for (const auto& control : controls_)
        if (control->Handle() == window)
            return control.get();
    return nullptr;
}

void Form::Restack()
{
    // Each move to the bottom goes below the one before. With A and then B in layer 1 and T in
    // layer 2, the moves are B, A, T, which leaves B above A above T, and layer 0 on top.
    restackPending_ = false;
    // Latest first, so that a frame made earlier (an outer one) ends below a later one.
    for (int layer = 1; layer <= 2; ++layer)
        for (auto control = controls_.rbegin(); control != controls_.rend(); ++control)
            if ((*control)->StackLayer() == layer)
                SetWindowPos((*control)->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

Button* Form::CurrentDefaultButton() const
{
    // FindControl gives null when the focus is elsewhere, and dynamic_cast passes null through.
    if (auto* focused = dynamic_cast<Button*>(FindControl(GetFocus())))
        return focused;
    // If several buttons are marked default, the one created first wins.
    for (const auto& control : controls_)
        if (auto* button = dynamic_cast<Button*>(control.get()); button && button->IsDefault())
            return button;
    return nullptr;
}

Button* Form::CancelButton() const
{
    for (const auto& control : controls_)
        if (auto* button = dynamic_cast<Button*>(control.get()); button && button->IsCancel())
            return button;
    return nullptr;
}

// True means an action took the key. After an exception the result is false, so the message still
// goes on.
bool Form::PreviewMessage(const MSG& message)
{
    // A handler's exception ends here, reported, as it would in the window procedure.
    try {
        if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST)
            RelayToToolTips(message);
        if (message.message == WM_KEYDOWN && keyPreview && OnKeyDown)
            OnKeyDown(message.wParam);
        else if (message.message == WM_MOUSEMOVE && OnMouseMove)
            OnMouseMove();
        // Keys pressed with Alt arrive as WM_SYSKEYDOWN, so shortcuts need both messages.
        if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && actions_) {
            auto shortCut = static_cast<std::uint16_t>(message.wParam & platform::kKeyMask);
            // GetKeyState is negative while a key is down, as of the message being handled.
            // Ctrl+Shift+S becomes the code of S with kShiftBit and kCtrlBit set.
            if (GetKeyState(VK_SHIFT) < 0)
                shortCut |= platform::kShiftBit;
            if (GetKeyState(VK_CONTROL) < 0)
                shortCut |= platform::kCtrlBit;
            if (GetKeyState(VK_MENU) < 0)
                shortCut |= platform::kAltBit;
            if (Action* action = actions_->FindShortCut(shortCut)) {
                action->Invoke();
                return true;
            }
        }
    } catch (const std::exception& e) {
        App().HandleException(e);
    }
    return false;
}

void Form::RelayToToolTips(const MSG& message)
{
    for (const auto& control : controls_) {
        if (HWND tip = control->ToolTip()) {
            // The message parameter takes a pointer to a non-const MSG, hence a copy.
            MSG relayed = message;
            SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
        }
    }
}

void Form::FocusChanged()
{
    if (OnFocusChange)
        OnFocusChange();
}

void Form::RepaintButtons()
{
    for (const auto& control : controls_)
        if (dynamic_cast<Button*>(control.get()))
            InvalidateRect(control->Handle(), nullptr, FALSE);
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        // A menu item (or its accelerator) runs its action; a toolbar runs its button's.
        if (!lParam && HIWORD(wParam) <= 1 && actions_) {
            // With no lParam, a high word of 0 means a menu and 1 an accelerator. An id without an
            // action goes on to the button search below.
            if (Action* action = actions_->Find(LOWORD(wParam))) {
                action->Invoke();
                return 0;
            }
        }
        // The control the notification comes from decides what it means.
        Control* control = FindControl(reinterpret_cast<HWND>(lParam));
        // The dialog manager's Enter and Esc name the button by its id alone when it has none.
        if (!control && LOWORD(wParam) == IDOK)
            control = CurrentDefaultButton();
        // Without a cancel button, Esc has no effect.
        if (!control && LOWORD(wParam) == IDCANCEL)
            control = CancelButton();
        if (control)
            control->Command(HIWORD(wParam), LOWORD(wParam));
        return 0;
    }
    case DM_GETDEFID:
        // The dialog manager asks here which button Enter stands for; on 0 it falls back to IDOK.
        if (Button* button = CurrentDefaultButton())
            return MAKELRESULT(button->Id(), DC_HASDEFID);
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        Control* control = FindControl(header->hwndFrom);
        // A control's own tooltip window speaks for it.
        if (!control)
            control = FindControl(GetParent(header->hwndFrom));
        // The reply is 0 whatever the control does, so Notify cannot pass a result back to the
        // sender.
        if (control)
            control->Notify(*header);
        return 0;
    }
    case WM_INITMENUPOPUP:
        if (menu_)
            menu_->Refresh();
        return 0;
    case WM_MEASUREITEM:
        if (reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlType == ODT_MENU) {
            Menu::MeasurePicture(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_SIZE:
        for (const auto& control : controls_)
            control->ParentResized();
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType == ODT_MENU) {
            Menu::DrawPicture(*item);
            return TRUE;
        }
        Control* control = FindControl(item->hwndItem);
        if (!control)
            break;
        control->DrawItem(*item);
        // The focus decides which button is the default one: both frames may change.
        if (item->itemAction & ODA_FOCUS) {
            // When the focus moves between two buttons, both report ODA_FOCUS but just the one
            // gaining it has ODS_FOCUS, so OnFocusChange runs once.
            RepaintButtons();
            if (item->itemState & ODS_FOCUS)
                FocusChanged();
        }
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        const Control* control = FindControl(reinterpret_cast<HWND>(lParam));
        // Read-only and disabled edits send WM_CTLCOLORSTATIC, so without colours of their own
        // they look like labels.
        const bool edit = message == WM_CTLCOLOREDIT;
        const auto fontColor = control ? control->FontColor() : std::nullopt;
        SetTextColor(dc, fontColor ? *fontColor : GetSysColor(edit ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
        if (control && control->Color()) {
            // The colour behind the text must match the returned brush, or the text would stand in
            // a strip of another colour. The system does not free the brush; it stays the
            // control's.
            SetBkColor(dc, *control->Color());
            return reinterpret_cast<LRESULT>(control->ColorBrush());
        }
        const int background = edit ? COLOR_WINDOW : COLOR_BTNFACE;
        SetBkColor(dc, GetSysColor(background));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
    }
    case WM_SHOWWINDOW:
        if (wParam && restackPending_)
            Restack();
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // IsChild also accepts windows nested deeper, such as those inside a panel.
            if (focus && IsChild(Handle(), focus))
                activeControl_ = focus;
        } else {
            // The focus is placed before the handler runs, so OnActivate can still move it.
            // Default handling would put the focus on the form itself, hence the return of 0.
            FocusActiveControl();
            if (OnActivate)
                OnActivate();
        }
        return 0;
    case WM_SETFOCUS: FocusActiveControl(); return 0;
    case WM_DPICHANGED: DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
    case WM_CLOSE:
        if (modal_) {
            // Just the result is set; the loop in ShowDialog sees it and hides the form.
            dialogResult_ = DialogResult::Cancel;
        } else {
            // Hidden, not destroyed: default handling of WM_CLOSE would destroy the window, and
            // the form could not be shown again.
            Hide();
            if (application_.MainForm() == this)
                application_.Quit();
        }
        return 0;
    }
    return Window::HandleMessage(message, wParam, lParam);
}

}  // namespace ui
