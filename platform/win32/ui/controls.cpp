/*
 * Creates child windows on a form and keeps what the system does not hold for them: font, colours,
 * visibility and tooltip. Control's constructors make the window and hand it the form's font;
 * after that, calls go straight to the window by its handle. Events take the other way, from the
 * form into the Command and DrawItem overrides. Label refits itself whenever its text or font
 * changes, Edit keeps the modified flag for the user's changes, and Button paints itself and
 * passes its dialog result to the form.
 */
#include "platform/win32/ui/controls.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/ui/live_objects.h"
#include "platform/win32/wide_text.h"

namespace ui {

// ---- Control

Control::Control(Form& parent, const char* className, DWORD style, DWORD exStyle, const std::string& text, int id)
    : parent_(parent), id_(id ? id : parent.NextControlId()), font_(&parent.GetFont())
{
    WindowArgs args;
    args.className = className;
    // Clipping siblings keeps a control lying on another (a page, a group box) from being
    // painted over by it.
    args.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style;
    args.exStyle = exStyle;
    args.text = text;
    args.parent = parent.Handle();
    args.id = id_;
    // The window must exist before the next line, which sends to its handle; without a WM_SETFONT
    // it would draw in the system's old default font.
    CreateOfSystemClass(args);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(parent.GetFont().Handle()), FALSE);
}

Control::Control(Form& parent, OwnClass windowClass, DWORD style)
    : parent_(parent), id_(parent.NextControlId()), font_(&parent.GetFont())
{
    WindowArgs args;
    args.className = windowClass.name;
    args.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style;
    args.parent = parent.Handle();
    args.id = id_;
    args.background = windowClass.background;
    Create(args);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(parent.GetFont().Handle()), FALSE);
}

// The window goes before the brush its colour messages hand out.
Control::~Control()
{
    // The tooltip is a popup owned by the form's window, not a child of this one, so destroying
    // the control's window would leave it behind.
    if (toolTip_)
        DestroyWindow(toolTip_);
    Destroy();
}

void Control::SetToolTip(const std::string& text)
{
    // Made at the first call and reused by later ones.
    if (!toolTip_)
        toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent_.Handle(),
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!toolTip_)
        return;
    std::wstring wide = platform::Wide(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // Not TTF_SUBCLASS: that replaces the form's window procedure, by which the application
    // knows its own windows (and runs their shortcuts). The form relays the mouse instead.
    tool.uFlags = 0;
    // The window and uId together name the tool; PlaceToolTip fills in the same pair to find it
    // again.
    tool.hwnd = parent_.Handle();
    tool.uId = static_cast<UINT_PTR>(id_);
    tool.rect = BoundsRect();
    tool.lpszText = &wide[0];
    // Takes out the tool of an earlier call, so that a new text replaces the old one; the first
    // time there is nothing to remove.
    SendMessageW(toolTip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Long reasons wrap instead of running off the screen.
    SendMessageW(toolTip_, TTM_SETMAXTIPWIDTH, 0, 400);
}

// The tool is a fixed rectangle on the form and does not follow the control by itself, so
// SetBounds and SetPosition call this after moving the window.
void Control::PlaceToolTip()
{
    if (!toolTip_)
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = parent_.Handle();
    tool.uId = static_cast<UINT_PTR>(id_);
    tool.rect = BoundsRect();
    SendMessageW(toolTip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Control::FocusArrived() { parent_.FocusChanged(); }

// The window's own id is what WM_COMMAND carries, so it has to change together with id_.
void Control::ChangeId(int id)
{
    id_ = id;
    SetWindowLongPtrW(Handle(), GWLP_ID, id);
}

bool Control::Enabled() const { return IsWindowEnabled(Handle()) != FALSE; }

void Control::SetEnabled(bool enabled) { EnableWindow(Handle(), enabled); }

// Records the wish even while the container is hidden: a control made visible on a hidden page
// stays off screen until SetContainerShown reports the page shown.
void Control::SetVisible(bool visible)
{
    visible_ = visible;
    ShowWindows(Shown());
}

// Static and in the base class because a derived container may not reach the protected members of
// another control through a Control reference.
void Control::SetContainerShown(Control& control, bool shown)
{
    control.containerShown_ = shown;
    control.ShowWindows(control.Shown());
}

// SW_SHOWNA shows the window without activating it.
void Control::ShowWindows(bool shown) { ShowWindow(Handle(), shown ? SW_SHOWNA : SW_HIDE); }

void Control::SetFont(const Font& font)
{
    font_ = &font;
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), TRUE);
}

void Control::SetFontColor(COLORREF color)
{
    fontColor_ = color;
    InvalidateRect(Handle(), nullptr, TRUE);
}

void Control::SetColor(COLORREF color)
{
    color_ = color;
    // The old brush is given up here, so a handle from an earlier ColorBrush call must not be kept
    // across a colour change.
    brush_.Reset(CreateSolidBrush(color));
    InvalidateRect(Handle(), nullptr, TRUE);
}

void Control::SetBounds(int left, int top, int width, int height)
{
    // Leaves the stacking order alone, which decides which of two overlapping controls is drawn
    // and clicked.
    SetWindowPos(Handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceToolTip();
}

void Control::SetPosition(int left, int top)
{
    SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceToolTip();
}

RECT Control::BoundsRect() const
{
    RECT r{};
    GetWindowRect(Handle(), &r);
    // From the screen to the form's client area, both corners at once. With the client area's
    // origin at (300, 200), a window at (320, 250)-(420, 271) becomes (20, 50)-(120, 71).
    MapWindowPoints(nullptr, parent_.Handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int Control::Width() const
{
    const RECT r = BoundsRect();
    return r.right - r.left;
}

int Control::Height() const
{
    const RECT r = BoundsRect();
    return r.bottom - r.top;
}

std::string Control::Text() const { return platform::WindowText(Handle()); }

void Control::SetText(const std::string& text) { SetWindowTextW(Handle(), platform::Wide(text).c_str()); }

// The member hides the system function of the same name, hence the leading colons.
void Control::SetFocus() { ::SetFocus(Handle()); }

// ---- Label

Label::Label(Form& parent, const std::string& caption) : Control(parent, "STATIC", SS_LEFT | SS_NOPREFIX, 0, caption, 0)
{
    FitToText();
}

void Label::SetText(const std::string& text)
{
    Control::SetText(text);
    FitToText();
}

void Label::SetFont(const Font& font)
{
    Control::SetFont(font);
    FitToText();
}

void Label::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    FitToText();
}

void Label::SetAlignment(Alignment alignment)
{
    // The type bits must be cleared first: SS_LEFT is 0, so adding it alone could not undo
    // SS_CENTER.
    LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE) & ~LONG_PTR(SS_TYPEMASK);
    style |= alignment == Alignment::Center ? SS_CENTER : SS_LEFT;
    SetWindowLongPtrW(Handle(), GWL_STYLE, style);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void Label::FitToText()
{
    Dc dc(Handle());
    dc.SetFont(GetFont());
    const SIZE size = dc.TextExtent(Text());
    // SWP_NOMOVE makes the zero position count for nothing. Without auto-size the present width is
    // passed back in, and only the height follows the font.
    SetWindowPos(Handle(), nullptr, 0, 0, autoSize_ ? size.cx : Width(), size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Edit

Edit::Edit(Form& parent, const std::string& text, char passwordChar)
    : Control(parent, "EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | (passwordChar ? ES_PASSWORD : 0),
              WS_EX_CLIENTEDGE, text, 0)
{
    // ES_PASSWORD alone masks with the system's own character; this puts the requested one in its
    // place.
    if (passwordChar)
        SetPasswordChar(passwordChar);
    SetModified(false);
    // Only the height is settled here; the width stays 0 until SetBounds gives one.
    SetWindowPos(Handle(), nullptr, 0, 0, 0, DefaultHeight(parent.GetFont()),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int Edit::DefaultHeight(const Font& font)
{
    // The screen's context, as this is static and may run without any edit window. A text height
    // of 13 and a border of 1 give 13 + 8 = 21.
    Dc dc(nullptr);
    dc.SetFont(font);
    // Client edge and inner margin: two pixels of each above and below the text.
    return dc.TextMetrics().tmHeight + 8 * GetSystemMetrics(SM_CYBORDER);
}

void Edit::SetText(const std::string& text)
{
    Control::SetText(text);
    SetModified(false);
}

bool Edit::Modified() const { return SendMessageW(Handle(), EM_GETMODIFY, 0, 0) != 0; }

void Edit::SetModified(bool modified) { SendMessageW(Handle(), EM_SETMODIFY, modified, 0); }

// Limits what the user can enter, not what SetText puts in.
void Edit::SetMaxLength(int length) { SendMessageW(Handle(), EM_SETLIMITTEXT, length, 0); }

int Edit::MaxLength() const { return static_cast<int>(SendMessageW(Handle(), EM_GETLIMITTEXT, 0, 0)); }

char Edit::PasswordChar() const { return static_cast<char>(SendMessageW(Handle(), EM_GETPASSWORDCHAR, 0, 0)); }

void Edit::SetPasswordChar(char passwordChar)
{
    // Through unsigned char, as a plain char may be signed: 0xB7 would turn negative and widen to
    // a huge value instead of 183.
    SendMessageW(Handle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(passwordChar), 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void Edit::SelectAll() { SendMessageW(Handle(), EM_SETSEL, 0, -1); }

void Edit::Command(WORD code, int)
{
    if (code == EN_SETFOCUS)
        FocusArrived();
}

// ---- Button

Button::Button(Form& parent, ButtonKind kind, const std::string& caption)
    : Control(parent, "BUTTON", WS_TABSTOP | BS_OWNERDRAW, 0, caption,
              kind == ButtonKind::OK       ? IDOK
              : kind == ButtonKind::Cancel ? IDCANCEL
                                           : 0),
      kind_(kind),
      default_(kind == ButtonKind::OK),
      cancel_(kind == ButtonKind::Cancel),
      dialogResult_(kind == ButtonKind::OK       ? DialogResult::Ok
                    : kind == ButtonKind::Cancel ? DialogResult::Cancel
                                                 : DialogResult::None)
{
}

void Button::SetDefault(bool isDefault)
{
    default_ = isDefault;
    InvalidateRect(Handle(), nullptr, FALSE);
}

void Button::SetCancel(bool isCancel)
{
    cancel_ = isCancel;
    // A button that was not the cancel button keeps its id when cleared, IDOK for instance.
    if (isCancel)
        ChangeId(IDCANCEL);
    else if (Id() == IDCANCEL)
        ChangeId(Parent().NextControlId());
}

void Button::Click()
{
    // OnClick runs before dialogResult_ is read, so a handler can hold the form back by setting
    // the button's result to None. It must not destroy the button, whose members are used
    // afterwards.
    if (OnClick)
        OnClick();
    if (dialogResult_ != DialogResult::None)
        Parent().SetDialogResult(dialogResult_);
}

void Button::Command(WORD code, int)
{
    if (code == BN_CLICKED)
        Click();
}

void Button::DrawGlyph(HDC dc, int left, int top, int size) const
{
    const bool ok = kind_ == ButtonKind::OK;
    // A fifth of the glyph's size, at least 2: size 10 gives 2, size 20 gives 4. The pen is
    // declared before its selection and so destroyed after it, as GDI does not delete a pen that
    // is still selected.
    const platform::OwnedPen pen(CreatePen(PS_SOLID, std::max(2, size / 5), ok ? RGB(0, 128, 0) : RGB(192, 0, 0)));
    const platform::SelectedObject selected(dc, pen.Get());
    if (ok) {
        // A tick: down to the lower third, then up to the top right corner.
        const POINT tick[] = {{left, top + size / 2}, {left + size / 3, top + size - 2}, {left + size - 1, top + 1}};
        // For size 10 at (0, 0) the points are (0, 5), (3, 8) and (9, 1).
        Polyline(dc, tick, 3);
    } else {
        MoveToEx(dc, left + 1, top + 1, nullptr);
        LineTo(dc, left + size - 1, top + size - 1);
        MoveToEx(dc, left + size - 2, top + 1, nullptr);
        LineTo(dc, left, top + size - 1);
    }
}

// The whole button is painted on each call, whichever action item names, so a change of focus or
// press needs no partial drawing.
void Button::DrawItem(const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pressed = item.itemState & ODS_SELECTED;
    const bool disabled = item.itemState & ODS_DISABLED;

    // The default button wears a black frame outside its edges, as the system draws it.
    if (Parent().CurrentDefaultButton() == this) {
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // The face, the centring and the focus rectangle below all use the shrunken rectangle, so
        // they stay inside the black frame.
        InflateRect(&r, -1, -1);
    }
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

    const platform::SelectedObject font(dc, GetFont().Handle());
    const std::wstring caption = platform::Wide(Text());
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    const int textWidth = extent.cx;
    const int textHeight = extent.cy;
    const bool hasGlyph = kind_ != ButtonKind::Custom;
    // Glyph, gap and text are centred as one block; Custom has neither glyph nor gap, so its text
    // is centred alone. On a face 80 wide, with text 30 by 13, the glyph is 10 and the gap 4: the
    // block of 44 starts at 18 and the text at 32. A press shifts it all by 1 right and down.
    const int glyph = hasGlyph ? std::max(8, textHeight - 3) : 0;
    const int gap = hasGlyph ? textHeight / 3 : 0;
    const int shift = pressed ? 1 : 0;
    int x = (r.left + r.right - (glyph + gap + textWidth)) / 2 + shift;
    const int middle = (r.top + r.bottom) / 2 + shift;
    if (hasGlyph)
        DrawGlyph(dc, x, middle - glyph / 2, glyph);
    x += glyph + gap;
    SetBkMode(dc, TRANSPARENT);
    const auto fontColor = FontColor();
    // Grey wins over the button's own colour, which wins over the system's.
    SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : fontColor ? *fontColor : GetSysColor(COLOR_BTNTEXT));
    TextOutW(dc, x, middle - textHeight / 2, caption.c_str(), static_cast<int>(caption.size()));

    // Last, because DrawFocusRect inverts what is already there; the freshly painted face keeps a
    // second drawing from erasing the first.
    if (item.itemState & ODS_FOCUS) {
        RECT focus = r;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace ui
