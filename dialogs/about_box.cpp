/*
 * Builds the About box, sizes it to its texts and shows it modally, one at a time. The constructor
 * creates the controls without places; LayOut then measures each text in its font, has
 * LayOutAboutBox compute the rectangles and applies them. A change of DPI runs LayOut again with a
 * new set of fonts. ShowAboutBox keeps the open box's handle in a file-wide variable, through
 * which a nested call finds and closes the earlier box.
 */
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

enum class Underline { No, Yes };

// Takes the face and other attributes from the default form font and replaces size, weight and
// underline. The height is negative because GDI then reads it as character height without internal
// leading: 9 points at 96 DPI give -12. Width 0 lets GDI choose the width that suits the new
// height.
LOGFONTW FormFontWith(int pointSize, LONG weight, Underline underline, int dpi)
{
    LOGFONTW lf{};
    GetObjectW(ui::Font::FormDefault().Handle(), sizeof lf, &lf);
    lf.lfHeight = dpi > 0 ? -MulDiv(pointSize, dpi, 72) : ui::PointsToHeight(pointSize);
    lf.lfWidth = 0;
    lf.lfWeight = weight;
    lf.lfUnderline = underline == Underline::Yes;
    return lf;
}

}  // namespace

AboutBoxFonts::AboutBoxFonts(int dpi)
    : formFont(FormFontWith(9, FW_NORMAL, Underline::No, dpi)),
      boldFont(FormFontWith(9, FW_BOLD, Underline::No, dpi)),
      titleFont(FormFontWith(14, FW_BOLD, Underline::No, dpi)),
      linkFont(FormFontWith(9, FW_NORMAL, Underline::Yes, dpi))
{
}

AboutBox::AboutBox(ui::Application& owner) : ui::Form(owner)
{
    // The font exists already: AboutBoxFonts is the first base class, so it is constructed before
    // the form and destroyed after it.
    SetFont(formFont);
    SetCaption("About");

    iconPanel = &Add<ui::Panel>();
    iconPanel->SetBevels(ui::Bevel::Raised, ui::Bevel::Lowered);
    IconImage = &Add<ui::IconImage>(*iconPanel);
    IconImage->SetIcon(GetApplication().Icon());

    auto caption = [&](const char* text) -> ui::Label& {
        ui::Label& made = Add<ui::Label>(text);
        made.SetFontColor(kMaroon);
        return made;
    };
    auto link = [&](const char* text) -> ui::LinkLabel& {
        ui::LinkLabel& made = Add<ui::LinkLabel>(text);
        made.SetFontColor(kBlue);
        return made;
    };
    titleLabel = &Add<ui::Label>(GetApplication().Title());
    titleLabel->SetFontColor(kPurple);
    versionLabel = &Add<ui::Label>(kVersionText);
    dateLabel = &Add<ui::Label>(kReleaseDate);
    authorCaption = &caption("Author :");
    authorLabel = &Add<ui::Label>(kAuthor);
    homeCaption = &caption("Home :");
    homeLink = &link(kHomePage);
    homeLink->OnClick = [this] { OpenHomePage(); };
    mailCaption = &caption("EMail :");
    mailLink = &link(kSupportMail);
    mailLink->OnClick = [this] { WriteSupportMail(); };
    okButton = &Add<ui::Button>(ui::ButtonKind::OK, "OK");
    SetActiveControl(*okButton);

    // The object is passed as its own AboutBoxFonts base. Centring comes second because the layout
    // sets the window's size.
    LayOut(*this);
    CenterOnScreen();

    // On a monitor of another DPI the box lays itself out again in fonts made for it, where
    // and as wide as its texts then need.
    OnDpiChanged = [this](int, int newDpi) {
        // Remembered before the layout, so that the resized window can be put back with the same
        // top left corner.
        RECT placed{};
        GetWindowRect(Handle(), &placed);
        auto fonts = std::make_unique<AboutBoxFonts>(newDpi);
        LayOut(*fonts);
        // The previous set is released only here, after LayOut has given the controls the new
        // fonts; released earlier, it would leave them with fonts that are gone.
        dpiFonts_ = std::move(fonts);
        SetWindowPos(Handle(), nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
}

void AboutBox::LayOut(const AboutBoxFonts& fonts)
{
    DialogBase base;
    {
        ui::Dc dc(Handle());
        dc.SetFont(fonts.formFont);
        // The average letter of the form font is the unit the layout scales by, so a larger font
        // widens the gaps and the panel as well as the texts.
        base = AverageCharWidth(dc);
    }
    baseX = base.width;
    baseY = base.height;

    // Each label in its font, measured as it will draw; the layout then gives each its place
    // and a width with room to spare.
    auto measure = [](ui::Label& shown, const ui::Font& font) {
        shown.SetFont(font);
        ui::Dc dc(shown.Handle());
        dc.SetFont(font);
        const SIZE size = dc.TextExtent(shown.Text());
        return TextSize{size.cx, size.cy};
    };
    AboutBoxTexts texts;
    texts.iconSize = IconImage->IconSize().cx;
    texts.title = measure(*titleLabel, fonts.titleFont);
    texts.version = measure(*versionLabel, fonts.boldFont);
    texts.date = measure(*dateLabel, fonts.boldFont);
    texts.authorCaption = measure(*authorCaption, fonts.formFont);
    texts.author = measure(*authorLabel, fonts.formFont);
    texts.homeCaption = measure(*homeCaption, fonts.formFont);
    texts.home = measure(*homeLink, fonts.linkFont);
    texts.mailCaption = measure(*mailCaption, fonts.formFont);
    texts.mail = measure(*mailLink, fonts.linkFont);
    okButton->SetFont(fonts.formFont);
    const AboutBoxLayout layout = LayOutAboutBox(base, texts);

    auto place = [](ui::Control& control, const Rect& r) { control.SetBounds(r.left, r.top, r.width, r.height); };
    place(*iconPanel, layout.panel);
    // Relative to the panel, the icon's parent, not to the form: a 63 pixel panel and a 32 pixel
    // icon give (63 - 32) / 2 = 15.
    IconImage->SetPosition(layout.icon.left, layout.icon.top);
    const std::pair<ui::Label*, const Rect*> labels[] = {
        {titleLabel, &layout.title},   {versionLabel, &layout.version},
        {dateLabel, &layout.date},     {authorCaption, &layout.authorCaption},
        {authorLabel, &layout.author}, {homeCaption, &layout.homeCaption},
        {homeLink, &layout.home},      {mailCaption, &layout.mailCaption},
        {mailLink, &layout.mail},
    };
    for (const auto& [shown, r] : labels) {
        // Switched off before the bounds are set, since a label fitting itself to its text would
        // give up the spare width.
        shown->SetAutoSize(false);
        place(*shown, *r);
    }
    place(*okButton, layout.ok);
    SetClientSize(layout.clientWidth, layout.clientHeight);
    // Repaints the whole client area with its background, so that nothing drawn at the old places
    // remains.
    InvalidateRect(Handle(), nullptr, TRUE);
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
        // The default handling of this command sends the window WM_CLOSE, just as its system menu
        // would.
        DefWindowProcW(open, WM_SYSCOMMAND, SC_CLOSE, 0);
        // Its modal loop lies below this call and hides it only when this one has ended: off
        // the screen with it now, so that one box shows.
        if (auto* form = dynamic_cast<ui::Form*>(ui::Window::FromHandle(open)))
            form->Hide();
        ui::App().PumpMessages();
    }
    // Declared before the box and so destroyed after it: the handle is cleared once the box is
    // gone, also when an exception ends the call.
    struct Recorded {
        ~Recorded() { openAboutBox = nullptr; }
    } recorded;
    auto box = std::make_unique<AboutBox>(ui::App());
    // Recorded before ShowDialog, which returns only after closing; a call made while the box is
    // open depends on it.
    openAboutBox = box->Handle();
    box->ShowDialog();
}

}  // namespace dialogs
