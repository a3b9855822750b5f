// The About box: the program's icon, title, version, release date, author, home page and
// support mail, the last two as links.
#pragma once

#include <windows.h>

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
    AboutBoxFonts();
    ui::Font formFont;   // 9 points in the face of the default form font
    ui::Font boldFont;   // the same, bold
    ui::Font titleFont;  // 14 points, bold
    ui::Font linkFont;   // 9 points, underlined
};

class TAboutBox : private AboutBoxFonts, public ui::Form {
public:
    explicit TAboutBox(ui::Application& owner = ui::App());

    int BaseX = 0;
    int BaseY = 0;
    ui::Label* TitleLabel = nullptr;
    ui::Label* VersionLabel = nullptr;
    ui::Label* DateLabel = nullptr;
    ui::Label* AuthorCaption = nullptr;
    ui::Label* AuthorLabel = nullptr;
    ui::Label* HomeCaption = nullptr;
    ui::LinkLabel* HomeLink = nullptr;
    ui::Label* MailCaption = nullptr;
    ui::LinkLabel* MailLink = nullptr;
    ui::Panel* IconPanel = nullptr;
    ui::IconImage* IconImage = nullptr;
    ui::Button* OkButton = nullptr;

    void HomeLinkClick();
    void MailLinkClick();
};

}  // namespace dialogs
