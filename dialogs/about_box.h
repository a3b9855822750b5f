// The About box: the program's icon, title, version, release date, author, home page and
// support mail, the last two as links.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/win32/ui/application.h"
#include "platform/win32/ui/controls.h"
#include "platform/win32/ui/form.h"
#include "platform/win32/ui/graphics.h"
#include "platform/win32/ui/link_label.h"
#include "platform/win32/ui/panel.h"

namespace dialogs {

// Shows the box modally; an open one is closed first. Returns when it has been closed.
void ShowAboutBox();

// The box's fonts, made before the form and gone after it: its controls use them to the end.
struct AboutBoxFonts {
    // At the screen's DPI, or at the one given.
    explicit AboutBoxFonts(int dpi = 0);
    ui::Font formFont;   // 9 points in the face of the default form font
    ui::Font boldFont;   // the same, bold
    ui::Font titleFont;  // 14 points, bold
    ui::Font linkFont;   // 9 points, underlined
};

class AboutBox : private AboutBoxFonts, public ui::Form {
public:
    explicit AboutBox(ui::Application& owner = ui::App());

    int baseX = 0;
    int baseY = 0;
    ui::Label* titleLabel = nullptr;
    ui::Label* versionLabel = nullptr;
    ui::Label* dateLabel = nullptr;
    ui::Label* authorCaption = nullptr;
    ui::Label* authorLabel = nullptr;
    ui::Label* homeCaption = nullptr;
    ui::LinkLabel* homeLink = nullptr;
    ui::Label* mailCaption = nullptr;
    ui::LinkLabel* mailLink = nullptr;
    ui::Panel* iconPanel = nullptr;
    ui::IconImage* IconImage = nullptr;
    ui::Button* okButton = nullptr;

    void OpenHomePage();
    void WriteSupportMail();

private:
    // Measures the texts in these fonts and places every control for them.
    void LayOut(const AboutBoxFonts& fonts);
    // The fonts for the DPI of a monitor the box was moved to.
    std::unique_ptr<AboutBoxFonts> dpiFonts_;
};

}  // namespace dialogs
