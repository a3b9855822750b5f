/*
 * Two controls over the system's EDIT class. In both, SetText raises settingText_ around the base
 * call, so Command can drop an EN_CHANGE that arrives meanwhile and leave OnChange to the user's
 * edits. Neither class here keeps a copy of the text. The number field is two sibling windows, the
 * edit and its arrows, so placing, enabling, showing and destroying have to reach both.
 */
#include "platform/win32/ui/text_controls.h"

#include <commctrl.h>

#include <algorithm>

namespace ui {

// ---- MultiLineEdit

MultiLineEdit::MultiLineEdit(Form& parent, Alignment alignment, Access access)
    : Control(parent, "EDIT",
              WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN |
                  (alignment == Alignment::Center ? ES_CENTER : ES_LEFT) |
                  (access == Access::ReadOnly ? ES_READONLY : 0),
              WS_EX_CLIENTEDGE, "", 0)
{
}

// Cuts at each break and keeps empty lines in between: "a\r\n\nb\n" gives "a", "" and "b". An
// empty text gives no lines at all.
std::vector<std::string> MultiLineEdit::Lines() const
{
    const std::string text = Control::Text();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        // CR LF is one break; without this skip the LF would add an empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Lines does not always give back what went in: {"a", ""} is stored as "a\r\n" and read as just
// "a".
void MultiLineEdit::SetLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += lines[i];
    }
    SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
    SetText(text);
    SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
    // Turning redraw on again paints nothing by itself, so the whole control is invalidated.
    InvalidateRect(Handle(), nullptr, TRUE);
}

void MultiLineEdit::SetText(const std::string& text)
{
    settingText_ = true;
    Control::SetText(text);
    settingText_ = false;
}

bool MultiLineEdit::ReadOnly() const { return (GetWindowLongPtrW(Handle(), GWL_STYLE) & ES_READONLY) != 0; }

void MultiLineEdit::Command(WORD code, int)
{
    if (code == EN_CHANGE && !settingText_ && OnChange)
        OnChange();
}

// ---- UpDownEdit

UpDownEdit::UpDownEdit(Form& parent, std::int32_t minValue, std::int32_t maxValue, std::int32_t value)
    : Control(parent, "EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, "", 0)
{
    // UDS_SETBUDDYINT: the arrows read the number from the edit and write the stepped one back.
    upDown_ =
        CreateWindowExW(0, UPDOWN_CLASSW, L"",
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_NOTHOUSANDS, 0,
                        0, 0, 0, parent.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    // No alignment style is given, so the arrows do not place themselves against the edit;
    // SetBounds does that.
    SendMessageW(upDown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Handle()), 0);
    SendMessageW(upDown_, UDM_SETRANGE32, minValue, maxValue);
    // The value goes in as text, so it is not clamped: 50 in a range of 1 to 10 shows 50.
    SetText(std::to_string(value));
    SetWindowPos(Handle(), nullptr, 0, 0, 0, Edit::DefaultHeight(parent.GetFont()),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UpDownEdit::~UpDownEdit()
{
    // The arrows are a child of the form, not of the edit, and would outlive it. If the form went
    // first, they are already gone.
    if (IsWindow(upDown_))
        DestroyWindow(upDown_);
}

void UpDownEdit::SetText(const std::string& text)
{
    settingText_ = true;
    Control::SetText(text);
    settingText_ = false;
}

void UpDownEdit::SetBounds(int left, int top, int width, int height)
{
    // With 17-pixel arrows a width of 100 leaves 83 for the edit; a width of 10 goes wholly to the
    // arrows, so the edit's width never turns negative.
    const int arrows = std::min(width, GetSystemMetrics(SM_CXVSCROLL));
    Control::SetBounds(left, top, width - arrows, height);
    SetWindowPos(upDown_, nullptr, left + width - arrows, top, arrows, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void UpDownEdit::SetDigitsOnly(bool digitsOnly)
{
    LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE) & ~LONG_PTR(ES_NUMBER);
    SetWindowLongPtrW(Handle(), GWL_STYLE, style | (digitsOnly ? ES_NUMBER : 0));
}

bool UpDownEdit::DigitsOnly() const { return (GetWindowLongPtrW(Handle(), GWL_STYLE) & ES_NUMBER) != 0; }

void UpDownEdit::SetMaxLength(int length) { SendMessageW(Handle(), EM_SETLIMITTEXT, length, 0); }

int UpDownEdit::MaxLength() const { return static_cast<int>(SendMessageW(Handle(), EM_GETLIMITTEXT, 0, 0)); }

void UpDownEdit::SetEnabled(bool enabled)
{
    Control::SetEnabled(enabled);
    EnableWindow(upDown_, enabled);
}

void UpDownEdit::ShowWindows(bool shown)
{
    Control::ShowWindows(shown);
    ShowWindow(upDown_, shown ? SW_SHOWNA : SW_HIDE);
}

void UpDownEdit::Command(WORD code, int)
{
    // A step of the arrows rewrites the edit's text outside SetText, so it reaches OnChange just
    // as typing does.
    if (code == EN_CHANGE && !settingText_ && OnChange)
        OnChange();
    else if (code == EN_KILLFOCUS && OnExit)
        OnExit();
}

}  // namespace ui
