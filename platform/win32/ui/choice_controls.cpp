/*
 * Wraps the system's BUTTON and COMBOBOX windows as check boxes, group frames, radio groups and
 * drop-down lists. The check mark and the chosen item live in the windows themselves and are read
 * back by messages, so no copy can go stale. Clicks and choices come in through Command, which
 * runs the callback if one is set. A radio button reports to its group instead, which moves the
 * mark and decides whether the choice changed. Both kinds of frame share one subclass procedure
 * that paints the caption again after the system has.
 */
#include "platform/win32/ui/choice_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace ui {

namespace {

// The system draws a group box's caption 7 pixels in and cuts it at the width GDI measures;
// some fonts draw a few pixels past that ("MS Sans Serif" under Wine), so the caption is drawn
// again over it, on the frame's background, with room for that overhang.
void RedrawCaption(HWND box, HDC given)
{
    const std::wstring text = platform::Wide(platform::WindowText(box));
    if (text.empty())
        return;
    RECT client{};
    GetClientRect(box, &client);
    std::optional<platform::WindowDc> own;
    // The system's painting is over by now, so a second BeginPaint would find nothing left to
    // update; a plain window context can still draw. Being declared before font, own is destroyed
    // after it, and the context outlives the selection.
    if (!given)
        own.emplace(box);
    HDC dc = given ? given : own->Get();
    const platform::SelectedObject font(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // The parent's colours for the caption, as the system asks for them.
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(GetParent(box), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box)));
    if (!brush)
        brush = GetSysColorBrush(COLOR_BTNFACE);
    constexpr int kIndent = 7;
    // One average character of room for the overhang, but never over the frame's right edge. With
    // a caption 60 wide, an average width of 6 and a client width of 200 this is min(194, 73) =
    // 73; with a client width of 50 it is 44.
    const int right = std::min<int>(client.right - kIndent + 1, kIndent + extent.cx + metrics.tmAveCharWidth);
    RECT area{kIndent - 1, 0, right, std::min<int>(client.bottom, metrics.tmHeight + 1)};
    FillRect(dc, &area, brush);
    // Must follow WM_CTLCOLORSTATIC, whose handler may set a text colour of its own in dc.
    if (!IsWindowEnabled(box))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT textRect{kIndent, 0, right, area.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
}

LRESULT CALLBACK GroupBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // The system draws first; the other way round its caption would cover ours.
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    // A paint into a given device context (WM_PRINTCLIENT, or WM_PAINT with one) draws there.
    if (message == WM_PAINT || message == WM_PRINTCLIENT)
        RedrawCaption(window, reinterpret_cast<HDC>(wParam));
    else if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, GroupBoxProc, 0);
    return result;
}

}  // namespace

// ---- CheckBox

CheckBox::CheckBox(Form& parent, const std::string& caption)
    : Control(parent, "BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, caption, 0)
{
}

bool CheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked)
{
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBox::Command(WORD code, int)
{
    if (code == BN_CLICKED && OnClick)
        OnClick();
}

// ---- GroupBox

// A frame paints only its edge and caption; see-through, it does not keep what lies under
// it (the tabs, an outer frame) from painting its inside.
GroupBox::GroupBox(Form& parent, const std::string& caption)
    : Control(parent, "BUTTON", BS_GROUPBOX, WS_EX_TRANSPARENT, caption, 0)
{
    SetWindowSubclass(Handle(), GroupBoxProc, 0, 0);
}

// ---- RadioGroup

RadioGroup::RadioGroup(Form& parent, const std::string& caption, const std::vector<std::string>& items)
    : Control(parent, "BUTTON", BS_GROUPBOX, WS_EX_TRANSPARENT, caption, 0)
{
    // This window is a system group box too, so it needs the same caption painting as GroupBox.
    SetWindowSubclass(Handle(), GroupBoxProc, 0, 0);
    // Through the form, which must know them to pass their clicks on.
    for (std::size_t i = 0; i < items.size(); ++i)
        buttons_.push_back(&parent.Add<RadioButton>(*this, items[i], i == 0));
}

int RadioGroup::SelectedIndex() const
{
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->Checked())
            return static_cast<int>(i);
    return -1;
}

// An index that matches no button, such as -1, clears them all.
void RadioGroup::SetSelectedIndex(int index)
{
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->SetChecked(static_cast<int>(i) == index);
}

void RadioGroup::SetBounds(int left, int top, int width, int height)
{
    Control::SetBounds(left, top, width, height);
    // Also keeps count, the divisor below, from being 0.
    if (buttons_.empty())
        return;
    Dc dc(Handle());
    dc.SetFont(GetFont());
    const int textHeight = dc.TextMetrics().tmHeight;
    const int captionHeight = textHeight + 2;
    const int count = static_cast<int>(buttons_.size());
    const int rowHeight = std::max(1, (height - captionHeight - 4) / count);
    const int buttonHeight = std::min(rowHeight, textHeight + 4);
    // The buttons are children of the form, not of this window, so left and top are added in. For
    // top 10, height 105, three items and a text height of 13: the caption takes 15, a row (105 -
    // 15 - 4) / 3 = 28, a button 17. Centred in their rows, the buttons start at 30, 58 and 86.
    for (int i = 0; i < count; ++i) {
        const int rowTop = top + captionHeight + i * rowHeight;
        buttons_[i]->SetBounds(left + 8, rowTop + (rowHeight - buttonHeight) / 2, std::max(0, width - 16),
                               buttonHeight);
    }
}

void RadioGroup::SetEnabled(bool enabled)
{
    Control::SetEnabled(enabled);
    for (RadioButton* button : buttons_)
        button->SetEnabled(enabled);
}

// The buttons take this as their container's state, so one hidden by its own SetVisible stays
// hidden when the group shows again.
void RadioGroup::ShowWindows(bool shown)
{
    Control::ShowWindows(shown);
    for (RadioButton* button : buttons_)
        SetContainerShown(*button, shown);
}

void RadioGroup::ButtonClicked(RadioButton& button)
{
    // Read before the mark moves. A plain radio button does not check itself on a click, so this
    // is still the old choice, and a click on the chosen button ends without OnClick.
    const int before = SelectedIndex();
    const auto found = std::find(buttons_.begin(), buttons_.end(), &button);
    const int index = static_cast<int>(found - buttons_.begin());
    SetSelectedIndex(index);
    if (index != before && OnClick)
        OnClick();
}

RadioButton::RadioButton(Form& parent, RadioGroup& group, const std::string& caption, bool first)
    // Plain radio buttons: the group, not the dialog manager, decides which one is checked.
    : Control(parent, "BUTTON", BS_RADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0), 0, caption, 0), group_(group)
{
}

bool RadioButton::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void RadioButton::SetChecked(bool checked)
{
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void RadioButton::Command(WORD code, int)
{
    if (code == BN_CLICKED)
        group_.ButtonClicked(*this);
}

// ---- ComboBox

ComboBox::ComboBox(Form& parent) : Control(parent, "COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, "", 0) {}

void ComboBox::SetBounds(int left, int top, int width, int height)
{
    // A combo box's window height includes its dropped list.
    const int itemHeight = static_cast<int>(SendMessageW(Handle(), CB_GETITEMHEIGHT, 0, 0));
    // The list's room is worked out here, so a new drop-down count takes effect at the next
    // SetBounds. A height of 21 with 8 items of 13 gives 21 + 104 + 2 = 127.
    Control::SetBounds(left, top, width, height + dropDownCount_ * itemHeight + 2);
}

void ComboBox::SetItems(const std::vector<std::string>& items)
{
    // This drops the selection with the old items: until one is set again, SelectedIndex gives -1.
    SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items)
        SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::Wide(item).c_str()));
}

std::vector<std::string> ComboBox::Items() const
{
    std::vector<std::string> items;
    const int count = static_cast<int>(SendMessageW(Handle(), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // The reported length leaves out the terminating null, which CB_GETLBTEXT writes all the
        // same: "abc" needs 4 characters, and the resize to the returned 3 cuts the null off
        // again.
        std::wstring item(SendMessageW(Handle(), CB_GETLBTEXTLEN, i, 0) + 1, L'\0');
        item.resize(SendMessageW(Handle(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&item[0])));
        items.push_back(platform::Narrow(item));
    }
    return items;
}

int ComboBox::SelectedIndex() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }

void ComboBox::SetSelectedIndex(int index) { SendMessageW(Handle(), CB_SETCURSEL, index, 0); }

std::string ComboBox::Text() const
{
    const int index = SelectedIndex();
    return index < 0 ? std::string() : Items().at(index);
}

void ComboBox::SetText(const std::string& text)
{
    // Compared here rather than by CB_FINDSTRINGEXACT, which ignores letter case.
    const std::vector<std::string> items = Items();
    const auto found = std::find(items.begin(), items.end(), text);
    SetSelectedIndex(found == items.end() ? -1 : static_cast<int>(found - items.begin()));
}

void ComboBox::Command(WORD code, int)
{
    // Arrives after the selection has moved, so OnChange can already read the new SelectedIndex
    // and Text.
    if (code == CBN_SELCHANGE && OnChange)
        OnChange();
}

}  // namespace ui
