#include "dialogs/about_box.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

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

    iconPanel = &Add<ui::Panel>();
    iconPanel->SetBevels(ui::Bevel::Raised, ui::Bevel::Lowered);
    IconImage = &Add<ui::IconImage>(*iconPanel);
    IconImage->SetIcon(GetApplication().Icon());

    // Labels are made in their fonts and measured as they will draw; the layout then gives
    // each its place and a width with room to spare.
    auto label = [&](const std::string& text, const ui::Font& font) -> ui::Label& {
        ui::Label& made = Add<ui::Label>(text);
        made.SetFont(font);
        return made;
    };
    auto caption = [&](const char* text) -> ui::Label& {
        ui::Label& made = label(text, formFont);
        made.SetFontColor(kMaroon);
        return made;
    };
    auto link = [&](const char* text) -> ui::LinkLabel& {
        ui::LinkLabel& made = Add<ui::LinkLabel>(text);
        made.SetFont(linkFont);
        made.SetFontColor(kBlue);
        return made;
    };
    titleLabel = &label(GetApplication().Title(), titleFont);
    titleLabel->SetFontColor(kPurple);
    versionLabel = &label(kVersionText, boldFont);
    dateLabel = &label(kReleaseDate, boldFont);
    authorCaption = &caption("Author :");
    authorLabel = &label(kAuthor, formFont);
    homeCaption = &caption("Home :");
    homeLink = &link(kHomePage);
    homeLink->OnClick = [this] { OpenHomePage(); };
    mailCaption = &caption("EMail :");
    mailLink = &link(kSupportMail);
    mailLink->OnClick = [this] { WriteSupportMail(); };

    auto measure = [](ui::Label& shown, const ui::Font& font) {
        ui::Canvas canvas(shown.Handle());
        canvas.SetFont(font);
        const SIZE size = canvas.TextExtent(shown.Text());
        return TextSize{size.cx, size.cy};
    };
    AboutBoxTexts texts;
    texts.iconSize = IconImage->IconSize().cx;
    texts.title = measure(*titleLabel, titleFont);
    texts.version = measure(*versionLabel, boldFont);
    texts.date = measure(*dateLabel, boldFont);
    texts.authorCaption = measure(*authorCaption, formFont);
    texts.author = measure(*authorLabel, formFont);
    texts.homeCaption = measure(*homeCaption, formFont);
    texts.home = measure(*homeLink, linkFont);
    texts.mailCaption = measure(*mailCaption, formFont);
    texts.mail = measure(*mailLink, linkFont);
    const AboutBoxLayout layout = LayOutAboutBox(base, texts);

    auto place = [](ui::Control& control, const Rect& r) { control.SetBounds(r.left, r.top, r.width, r.height); };
    place(*iconPanel, layout.panel);
    IconImage->SetPosition(layout.icon.left, layout.icon.top);
    const std::pair<ui::Label*, const Rect*> labels[] = {
        {titleLabel, &layout.title},           {versionLabel, &layout.version}, {dateLabel, &layout.date},
        {authorCaption, &layout.authorCaption}, {authorLabel, &layout.author},   {homeCaption, &layout.homeCaption},
        {homeLink, &layout.home},              {mailCaption, &layout.mailCaption}, {mailLink, &layout.mail},
    };
    for (const auto& [shown, r] : labels) {
        shown->SetAutoSize(false);
        place(*shown, *r);
    }

    okButton = &Add<ui::Button>(ui::ButtonKind::OK, "OK");
    place(*okButton, layout.ok);
    SetActiveControl(*okButton);

    SetClientSize(layout.clientWidth, layout.clientHeight);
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
