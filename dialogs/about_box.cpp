#include "dialogs/about_box.h"

#include <algorithm>
#include <memory>
#include <string>

#include "dialogs/dialog_units.h"
#include "dialogs/password_dialogs.h"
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

AboutBox::AboutBox(ui::Application& owner) : ui::Form(owner)
{
    SetFont(formFont);
    DialogBase base;
    {
        ui::Canvas canvas(Handle());
        canvas.SetFont(GetFont());
        base = AverageCharWidth(canvas);
    }
    baseX = base.width;
    baseY = base.height;

    SetCaption("About");
    const int clientHeight = Y(base, 112);

    iconPanel = &Add<ui::Panel>();
    iconPanel->SetBevels(ui::Bevel::Raised, ui::Bevel::Lowered);
    const int panelSize = X(base, 36);
    const int panelLeft = X(base, 8);
    const int panelTop = Y(base, 8);
    iconPanel->SetBounds(panelLeft, panelTop, panelSize, panelSize);

    IconImage = &Add<ui::IconImage>(*iconPanel);
    IconImage->SetIcon(GetApplication().Icon());
    const SIZE icon = IconImage->IconSize();
    IconImage->SetPosition((panelSize - icon.cx) / 2, (panelSize - icon.cy) / 2);

    titleLabel = &Add<ui::Label>(GetApplication().Title());
    titleLabel->SetFont(titleFont);
    titleLabel->SetFontColor(kPurple);
    const int valueLeft = panelLeft + panelSize + X(base, 8);
    titleLabel->SetPosition(valueLeft, panelTop);
    int clientWidth = valueLeft + titleLabel->Width();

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

    versionLabel = &value(Add<ui::Label>(kVersionText), 24, boldFont);
    dateLabel = &value(Add<ui::Label>(kReleaseDate), 32, boldFont);
    authorCaption = caption("Author :", 46);
    authorLabel = &value(Add<ui::Label>(kAuthor), 46, formFont);
    homeCaption = caption("Home :", 56);
    homeLink = &Add<ui::LinkLabel>(kHomePage);
    value(*homeLink, 56, linkFont);
    homeLink->SetFontColor(kBlue);
    homeLink->OnClick = [this] { OpenHomePage(); };
    mailCaption = caption("EMail :", 66);
    mailLink = &Add<ui::LinkLabel>(kSupportMail);
    value(*mailLink, 66, linkFont);
    mailLink->SetFontColor(kBlue);
    mailLink->OnClick = [this] { WriteSupportMail(); };

    clientWidth += X(base, 8);

    okButton = &Add<ui::Button>(ui::ButtonKind::OK, "OK");
    const int buttonHeight = Y(base, 14);
    okButton->SetBounds(dialogs::MulDiv(clientWidth - panelSize, 1, 2), clientHeight - buttonHeight - Y(base, 8), panelSize,
                        buttonHeight);
    SetActiveControl(*okButton);

    SetClientSize(clientWidth, clientHeight);
    CenterOnScreen();
}

void AboutBox::OpenHomePage() { platform::OpenWithShell(kHomePage); }

void AboutBox::WriteSupportMail()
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
    auto box = std::make_unique<AboutBox>(ui::App());
    openAboutBox = box->Handle();
    box->ShowModal();
}

}  // namespace dialogs
