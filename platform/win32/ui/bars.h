// The window's tabs, its status bar and its toolbar.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/ui/actions.h"
#include "platform/win32/ui/controls.h"

namespace ui {

// Tabs drawn as flat buttons, each with the controls of its page: only the active page's
// controls are visible. Pages keep their index when their tab is hidden.
class TabControl : public Control {
public:
    explicit TabControl(Form& parent);

    int AddPage(const std::string& caption);
    void AddToPage(int page, Control& control);
    int PageCount() const { return static_cast<int>(pages_.size()); }

    bool TabVisible(int page) const;
    void SetTabVisible(int page, bool visible);

    int ActivePage() const { return active_; }
    // Shows that page's controls and hides the others'; fires no OnChange.
    void SetActivePage(int page);
    // The area below the tabs, in the form's client coordinates.
    RECT PageRect() const;

    // The user chose another tab; the page has already changed.
    std::function<void()> OnChange;

private:
    struct Page {
        std::string caption;
        std::vector<Control*> controls;
        bool tabVisible = true;
    };

    void Notify(NMHDR& header) override;
    void ShowWindows(bool shown) override;
    int StackLayer() const override { return 2; }
    void ShowPages();
    void RebuildTabs();
    int TabOfPage(int page) const;

    std::vector<Page> pages_;
    int active_ = -1;
};

// A status bar along the bottom of the form, in panels of given widths; texts are centred.
class StatusBar : public Control {
public:
    explicit StatusBar(Form& parent);

    void SetPanelCount(int count);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    std::string PanelText(int panel) const;
    void SetPanelText(int panel, const std::string& text);
    int PanelWidth(int panel) const;
    void SetPanelWidth(int panel, int width);
    // A panel without bevel draws no frame around its text.
    void SetPanelBevel(int panel, bool bevel);
    // From now on the panel is as wide as its text in the bar's font, the margin and its
    // edges; the width follows each new text.
    void FitPanelToText(int panel, int margin);

private:
    struct Panel {
        std::string text;
        int width = 50;
        bool bevel = true;
        int fitMargin = -1;  // fitted to the text with this margin; -1: a width of its own
    };

    void FitPanels();
    void Update();
    void ParentResized() override;

    std::vector<Panel> panels_;
};

// A flat toolbar along the top of the form: one button per action, the action's picture on
// it and its hint as the tooltip; a click invokes the action. Refresh follows the actions'
// enabled states.
class ToolBar : public Control {
public:
    ToolBar(Form& parent, const ImageList& images);

    void AddButton(Action& action);
    void AddDivider();
    void Refresh();

private:
    // A click on a button comes as the toolbar's command with the button's id.
    void Command(WORD code, int id) override;
    void Notify(NMHDR& header) override;
    void ParentResized() override;
    Action* FindButton(int id) const;

    std::vector<Action*> buttons_;  // null for a divider
    std::wstring tip_;              // the tooltip text being shown
};

}  // namespace ui
