/*
 * Puts tabs, a status bar and a toolbar on a form, each as a list of its own mirrored in a native
 * common control. pages_, panels_ and buttons_ hold the state that RebuildTabs, Update and Refresh
 * send on as window messages. User input comes back through Notify and Command, which translate
 * the native tab or command id to a page or an Action. Page controls, actions and the image list
 * are not owned and must outlive their use here.
 */
#include "platform/win32/ui/bars.h"

#include <commctrl.h>

#include "platform/win32/ui/graphics.h"
#include "platform/win32/wide_text.h"

namespace ui {

// ---- TabControl

TabControl::TabControl(Form& parent)
    : Control(parent, WC_TABCONTROLA, WS_TABSTOP | TCS_BUTTONS | TCS_FLATBUTTONS, 0, "", 0)
{
}

int TabControl::AddPage(const std::string& caption)
{
    pages_.push_back(Page{caption, {}, true});
    if (active_ < 0)
        active_ = 0;
    RebuildTabs();
    return PageCount() - 1;
}

void TabControl::AddToPage(int page, Control& control)
{
    pages_.at(page).controls.push_back(&control);
    SetContainerShown(control, Shown() && page == active_);
}

bool TabControl::TabVisible(int page) const { return pages_.at(page).tabVisible; }

void TabControl::SetTabVisible(int page, bool visible)
{
    pages_.at(page).tabVisible = visible;
    if (!visible && page == active_) {
        // The page in front loses its tab: the next page with a tab comes forward.
        for (int step = 1; step < PageCount(); ++step) {
            // Wraps around: with 4 pages, hiding page 2 tries 3, 0 and 1. If none has a tab,
            // active_ stays and the page's controls remain as they were.
            const int next = (page + step) % PageCount();
            if (pages_[next].tabVisible) {
                active_ = next;
                ShowPages();
                break;
            }
        }
    }
    RebuildTabs();
}

void TabControl::SetActivePage(int page)
{
    active_ = page;
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the pages have to be switched here. A page without
    // a tab gives -1, which leaves no tab selected.
    SendMessageW(Handle(), TCM_SETCURSEL, TabOfPage(page), 0);
    ShowPages();
}

RECT TabControl::PageRect() const
{
    RECT r{};
    GetClientRect(Handle(), &r);
    SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(Handle(), Parent().Handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void TabControl::RebuildTabs()
{
    SendMessageW(Handle(), TCM_DELETEALLITEMS, 0, 0);
    int tab = 0;
    for (int page = 0; page < PageCount(); ++page) {
        if (!pages_[page].tabVisible)
            continue;
        std::wstring caption = platform::Wide(pages_[page].caption);
        caption.push_back(L'\0');
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = &caption[0];
        // Tabs are numbered without gaps, so the two counts can differ: with page 1 of 0 to 2
        // hidden, tab 1 carries page 2. Notify reads this value back.
        item.lParam = page;
        SendMessageW(Handle(), TCM_INSERTITEMW, tab++, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(Handle(), TCM_SETCURSEL, TabOfPage(active_), 0);
}

int TabControl::TabOfPage(int page) const
{
    if (page < 0 || page >= PageCount() || !pages_[page].tabVisible)
        return -1;
    int tab = 0;
    // Counts the tabs in front of this page: with page 1 hidden, page 3 is tab 2.
    for (int i = 0; i < page; ++i)
        if (pages_[i].tabVisible)
            ++tab;
    return tab;
}

void TabControl::ShowPages()
{
    // Hide first, so that two pages never show at once.
    for (int page = 0; page < PageCount(); ++page)
        if (page != active_)
            for (Control* control : pages_[page].controls)
                SetContainerShown(*control, false);
    if (active_ >= 0 && active_ < PageCount())
        for (Control* control : pages_[active_].controls)
            SetContainerShown(*control, Shown());
}

void TabControl::ShowWindows(bool shown)
{
    // Page controls are windows of their own beside the tab control, so its showing or hiding is
    // passed on to them by ShowPages.
    Control::ShowWindows(shown);
    ShowPages();
}

void TabControl::Notify(NMHDR& header)
{
    if (header.code != static_cast<UINT>(TCN_SELCHANGE))
        return;
    const int tab = static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    if (tab < 0 || !SendMessageW(Handle(), TCM_GETITEMW, tab, reinterpret_cast<LPARAM>(&item)))
        return;
    active_ = static_cast<int>(item.lParam);
    ShowPages();
    if (OnChange)
        OnChange();
}

// ---- StatusBar

StatusBar::StatusBar(Form& parent) : Control(parent, STATUSCLASSNAMEA, CCS_BOTTOM, 0, "", 0) { Update(); }

void StatusBar::SetPanelCount(int count)
{
    panels_.resize(count);
    Update();
}

std::string StatusBar::PanelText(int panel) const { return panels_.at(panel).text; }

void StatusBar::SetPanelText(int panel, const std::string& text)
{
    panels_.at(panel).text = text;
    Update();
}

int StatusBar::PanelWidth(int panel) const { return panels_.at(panel).width; }

void StatusBar::SetPanelWidth(int panel, int width)
{
    // On a fitted panel this has no lasting effect: Update calls FitPanels, which sets the width
    // from the text again.
    panels_.at(panel).width = width;
    Update();
}

void StatusBar::SetPanelBevel(int panel, bool bevel)
{
    panels_.at(panel).bevel = bevel;
    Update();
}

void StatusBar::FitPanelToText(int panel, int margin)
{
    panels_.at(panel).fitMargin = margin;
    Update();
}

void StatusBar::FitPanels()
{
    Dc dc(Handle());
    dc.SetFont(GetFont());
    // Besides the margin, a panel holds its edges and the bar's text margin (3 pixels a side,
    // as the common controls draw it); without them the longer texts are cut.
    int borders[3] = {};
    SendMessageW(Handle(), SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    // borders[2] is the gap between panels. With an edge of 2 and a gap of 2 the frame is 12, so a
    // text of 40 with margin 8 gets 60.
    const int frame = 2 * (GetSystemMetrics(SM_CXEDGE) + 3) + borders[2];
    for (Panel& panel : panels_)
        if (panel.fitMargin >= 0)
            panel.width = dc.TextExtent(panel.text).cx + panel.fitMargin + frame;
}

void StatusBar::Update()
{
    FitPanels();
    // Right edges; the last panel reaches the end of the bar.
    std::vector<int> edges;
    // Widths 50, 80 and 100 give the edges 50, 130 and -1, where -1 means the end of the bar.
    int edge = 0;
    for (const Panel& panel : panels_) {
        edge += panel.width;
        edges.push_back(edge);
    }
    if (edges.empty())
        edges.push_back(-1);
    else
        edges.back() = -1;
    // The parts must exist before texts are set in them.
    SendMessageW(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        // A leading tab centres a status bar text.
        const std::wstring text = platform::Wide("\t" + panels_[i].text);
        // The panel number sits in the low byte and the drawing style above it: panel 1 without
        // bevel is 0x101.
        SendMessageW(Handle(), SB_SETTEXTW, i | (panels_[i].bevel ? 0 : SBT_NOBORDERS),
                     reinterpret_cast<LPARAM>(text.c_str()));
    }
}

// A status bar answers WM_SIZE by placing itself along the bottom of its parent, whatever size is
// given.
void StatusBar::ParentResized() { SendMessageW(Handle(), WM_SIZE, 0, 0); }

// ---- ToolBar

ToolBar::ToolBar(Form& parent, const ImageList& images)
    : Control(parent, TOOLBARCLASSNAMEA, TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP, 0, "", 0)
{
    // Must come before the first button is added: the toolbar learns the layout of TBBUTTON from
    // it.
    SendMessageW(Handle(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    int width = 16;
    int height = 16;
    ImageList_GetIconSize(images.Handle(), &width, &height);
    SendMessageW(Handle(), TB_SETBITMAPSIZE, 0, MAKELPARAM(width, height));
    SendMessageW(Handle(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images.Handle()));
}

void ToolBar::AddButton(Action& action)
{
    TBBUTTON button{};
    button.iBitmap = action.imageIndex >= 0 ? action.imageIndex : I_IMAGENONE;
    button.idCommand = action.Id();
    button.fsState = action.enabled ? TBSTATE_ENABLED : 0;
    button.fsStyle = BTNS_BUTTON;
    button.iString = -1;
    SendMessageW(Handle(), TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    buttons_.push_back(&action);
    SendMessageW(Handle(), TB_AUTOSIZE, 0, 0);
}

void ToolBar::AddDivider()
{
    TBBUTTON divider{};
    // For a separator this field is its width in pixels.
    divider.iBitmap = 6;
    divider.fsStyle = BTNS_SEP;
    divider.iString = -1;
    SendMessageW(Handle(), TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&divider));
    buttons_.push_back(nullptr);
    SendMessageW(Handle(), TB_AUTOSIZE, 0, 0);
}

void ToolBar::Refresh()
{
    // Hints are not sent: Notify reads them from the action when a tooltip asks.
    for (const Action* action : buttons_) {
        if (!action)
            continue;
        SendMessageW(Handle(), TB_ENABLEBUTTON, action->Id(), MAKELPARAM(action->enabled, 0));
        SendMessageW(Handle(), TB_CHANGEBITMAP, action->Id(),
                     MAKELPARAM(action->imageIndex >= 0 ? action->imageIndex : I_IMAGENONE, 0));
    }
}

Action* ToolBar::FindButton(int id) const
{
    for (Action* action : buttons_)
        if (action && action->Id() == id)
            return action;
    return nullptr;
}

void ToolBar::Command(WORD code, int id)
{
    if (code != BN_CLICKED)
        return;
    // Invoke checks enabled again, so a click on a button not yet refreshed does nothing for a
    // disabled action.
    if (Action* action = FindButton(id))
        action->Invoke();
}

void ToolBar::Notify(NMHDR& header)
{
    // The tooltip asks for its text one way or another; our windows are Unicode, so in UTF-16.
    switch (header.code) {
    case TBN_GETINFOTIPW: {
        auto& tip = reinterpret_cast<NMTBGETINFOTIPW&>(header);
        // cchTextMax counts the terminator: a buffer of 10 takes 9 characters and longer hints are
        // cut.
        if (const Action* action = FindButton(tip.iItem); action && tip.pszText && tip.cchTextMax > 0)
            lstrcpynW(tip.pszText, platform::Wide(action->hint).c_str(), tip.cchTextMax);
        break;
    }
    case TTN_GETDISPINFOW: {
        auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
        if (const Action* action = FindButton(static_cast<int>(header.idFrom))) {
            // The tooltip reads the text after this method has returned, so it is kept in a
            // member.
            tip_ = platform::Wide(action->hint);
            tip_.push_back(L'\0');
            info.hinst = nullptr;
            info.lpszText = &tip_[0];
        }
        break;
    }
    }
}

void ToolBar::ParentResized() { SendMessageW(Handle(), TB_AUTOSIZE, 0, 0); }

}  // namespace ui
