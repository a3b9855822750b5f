#include "dialogs/about_box.h"

#include <algorithm>
#include <memory>
#include <string>

#include "dialogs/dialog_units.h"
#include "dialogs/mixdlg.h"
#include "dialogs/product.h"
#include "platform/win32/system_win32.h"

namespace dialogs {

namespace {

constexpr COLORREF kPurple = RGB(128, 0, 128);
constexpr COLORREF kMaroon = RGB(128, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The About box on screen, while there is one.
HWND openAboutBox = nullptr;

LOGFONTA FormFontWith(int pointSize, LONG weight, bool underline)
{
    LOGFONTA lf{};
    GetObjectA(ui::Font::FormDefault().Handle(), sizeof lf, &lf);
    lf.lfHeight = ui::PointsToHeight(pointSize);
    lf.lfWidth = 0;
    lf.lfWeight = weight;
    lf.lfUnderline = underline;
    return lf;
}

}  // namespace

AboutBoxFonts::AboutBoxFonts()
    : formFont(FormFontWith(9, FW_NORMAL, false)),
      boldFont(FormFontWith(9, FW_BOLD, false)),
      titleFont(FormFontWith(14, FW_BOLD, false)),
      linkFont(FormFontWith(9, FW_NORMAL, true))
{
}

TAboutBox::TAboutBox(ui::Application& owner) : ui::Form(owner)
{
    SetFont(formFont);
    DialogBase base;
    {
        ui::Canvas canvas(Handle());
        canvas.SetFont(GetFont());
        base = AverageCharWidth(canvas);
    }
    BaseX = base.width;
    BaseY = base.height;

    SetCaption("About");
    const int clientHeight = Y(base, 112);

    IconPanel = &Add<ui::Panel>();
    IconPanel->SetBevels(ui::Bevel::Raised, ui::Bevel::Lowered);
    const int panelSize = X(base, 36);
    const int panelLeft = X(base, 8);
    const int panelTop = Y(base, 8);
    IconPanel->SetBounds(panelLeft, panelTop, panelSize, panelSize);

    IconImage = &Add<ui::IconImage>(*IconPanel);
    IconImage->SetIcon(GetApplication().Icon());
    const SIZE icon = IconImage->IconSize();
    IconImage->SetPosition((panelSize - icon.cx) / 2, (panelSize - icon.cy) / 2);

    TitleLabel = &Add<ui::Label>(GetApplication().Title());
    TitleLabel->SetFont(titleFont);
    TitleLabel->SetFontColor(kPurple);
    const int valueLeft = panelLeft + panelSize + X(base, 8);
    TitleLabel->SetPosition(valueLeft, panelTop);
    int clientWidth = valueLeft + TitleLabel->Width();

    // Values start where the title does and widen the box; captions stand 20 pixels into
    // the panel's column.
    const int captionLeft = panelLeft + 20;
    auto value = [&](ui::Label& label, int top, const ui::Font& font) -> ui::Label& {
        label.SetFont(font);
        label.SetPosition(valueLeft, Y(base, top));
        clientWidth = std::max(clientWidth, valueLeft + label.Width());
        return label;
    };
    auto caption = [&](const char* text, int top) {
        ui::Label& label = Add<ui::Label>(text);
        label.SetFontColor(kMaroon);
        label.SetPosition(captionLeft, Y(base, top));
        return &label;
    };

    VersionLabel = &value(Add<ui::Label>(kVersionText), 24, boldFont);
    DateLabel = &value(Add<ui::Label>(kReleaseDate), 32, boldFont);
    AuthorCaption = caption("Author :", 46);
    AuthorLabel = &value(Add<ui::Label>(kAuthor), 46, formFont);
    HomeCaption = caption("Home :", 56);
    HomeLink = &Add<ui::LinkLabel>(kHomePage);
    value(*HomeLink, 56, linkFont);
    HomeLink->SetFontColor(kBlue);
    HomeLink->OnClick = [this] { HomeLinkClick(); };
    MailCaption = caption("EMail :", 66);
    MailLink = &Add<ui::LinkLabel>(kSupportMail);
    value(*MailLink, 66, linkFont);
    MailLink->SetFontColor(kBlue);
    MailLink->OnClick = [this] { MailLinkClick(); };

    clientWidth += X(base, 8);

    OkButton = &Add<ui::Button>(ui::ButtonKind::OK, "OK");
    const int buttonHeight = Y(base, 14);
    OkButton->SetBounds(dialogs::MulDiv(clientWidth - panelSize, 1, 2), clientHeight - buttonHeight - Y(base, 8), panelSize,
                        buttonHeight);
    SetActiveControl(*OkButton);

    SetClientSize(clientWidth, clientHeight);
    CenterOnScreen();
}

void TAboutBox::HomeLinkClick() { platform::OpenWithShell(kHomePage); }

void TAboutBox::MailLinkClick()
{
    platform::OpenWithShell(std::string("mailto:") + kSupportMail + "?subject=Support: " + GetApplication().Title());
}

void ShowAboutBox()
{
    if (openAboutBox) {
        const HWND open = openAboutBox;
        DefWindowProcA(open, WM_SYSCOMMAND, SC_CLOSE, 0);
        // Its modal loop lies below this call and hides it only when this one has ended: off
        // the screen with it now, so that one box shows.
        if (auto* form = dynamic_cast<ui::Form*>(ui::Window::FromHandle(open)))
            form->Hide();
        ui::App().ProcessMessages();
    }
    struct Recorded {
        ~Recorded() { openAboutBox = nullptr; }
    } recorded;
    auto box = std::make_unique<TAboutBox>(ui::App());
    openAboutBox = box->Handle();
    box->ShowModal();
}

}  // namespace dialogs
