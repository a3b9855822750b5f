// The About box's layout from its base and its measured texts: the figures of the usual
// 9-point font at 96 dpi, and at 96, 120, 144 and 192 dpi and in a large font nothing clips
// and nothing overlaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dialog_units.h"

namespace {

using dialogs::AboutBoxLayout;
using dialogs::AboutBoxTexts;
using dialogs::DialogBase;
using dialogs::Rect;
using dialogs::TextSize;

int Scale(int pixels, int dpi) { return dialogs::MulDiv(pixels, dpi, 96); }

// The texts as a 9-point font measures them at 96 dpi, every width grown by extra pixels
// (a wider face) and every size scaled to the dpi.
AboutBoxTexts Texts(int dpi, int extra = 0)
{
    auto text = [&](int width, int height) { return TextSize{Scale(width + extra, dpi), Scale(height, dpi)}; };
    AboutBoxTexts t;
    t.iconSize = Scale(32, dpi);
    t.title = text(68, 23);
    t.version = text(88, 15);
    t.date = text(110, 15);
    t.authorCaption = text(44, 15);
    t.author = text(95, 15);
    t.homeCaption = text(38, 15);
    t.home = text(170, 15);
    t.mailCaption = text(40, 15);
    t.mail = text(172, 15);
    return t;
}

int Right(const Rect& r) { return r.left + r.width; }
int Bottom(const Rect& r) { return r.top + r.height; }
bool Overlap(const Rect& a, const Rect& b)
{
    return a.left < Right(b) && b.left < Right(a) && a.top < Bottom(b) && b.top < Bottom(a);
}

TEST(AboutBoxLayout, TheUsualFontAt96DpiKeepsTheBoxsUnits)
{
    // Base 7 x 15: the figures the box has always had.
    AboutBoxTexts t = Texts(96);
    // The widest line ends at pixel 300 with its label's slack of a quarter letter (2 pixels).
    t.mail.width = 300 - 91 - 2;
    const AboutBoxLayout l = dialogs::LayOutAboutBox(DialogBase{7, 15}, t);
    EXPECT_EQ(l.clientHeight, 210);
    EXPECT_EQ(l.panel.left, 14);
    EXPECT_EQ(l.panel.top, 15);
    EXPECT_EQ(l.panel.width, 63);
    EXPECT_EQ(l.panel.height, 63);
    EXPECT_EQ(l.icon.left, 15);
    EXPECT_EQ(l.icon.top, 15);
    EXPECT_EQ(l.title.left, 91);
    EXPECT_EQ(l.version.top, 45);
    EXPECT_EQ(l.date.top, 60);
    EXPECT_EQ(l.author.top, 86);
    EXPECT_EQ(l.home.top, 105);
    EXPECT_EQ(l.mail.top, 124);
    for (const Rect* caption : {&l.authorCaption, &l.homeCaption, &l.mailCaption})
        EXPECT_EQ(caption->left, 34);
    for (const Rect* value : {&l.version, &l.date, &l.author, &l.home, &l.mail})
        EXPECT_EQ(value->left, 91);
    EXPECT_EQ(l.clientWidth, 314);
    EXPECT_EQ(l.ok.width, 63);
    EXPECT_EQ(l.ok.height, 26);
    EXPECT_EQ(l.ok.top, 169);
    EXPECT_EQ(l.ok.left, 126);
}

struct FontCase {
    const char* name;
    int dpi;
    int extraWidth;  // pixels at 96 dpi added to every text: a wider face
};

// clang-format off
const FontCase kFontCases[] = {
    {"At96Dpi", 96, 0},          {"At120Dpi", 120, 0},        {"At144Dpi", 144, 0},
    {"At192Dpi", 192, 0},        {"WideFaceAt96Dpi", 96, 40}, {"WideFaceAt144Dpi", 144, 40},
};
// clang-format on

class AboutBoxFonts : public testing::TestWithParam<FontCase> {};

TEST_P(AboutBoxFonts, EveryTextFitsItsLabelAndNothingOverlaps)
{
    const FontCase& c = GetParam();
    // The base grows with the dpi as the font does, rounded as Windows rounds font sizes.
    const DialogBase base{Scale(7, c.dpi) + Scale(c.extraWidth, c.dpi) / 20, Scale(15, c.dpi)};
    const AboutBoxTexts t = Texts(c.dpi, c.extraWidth);
    const AboutBoxLayout l = dialogs::LayOutAboutBox(base, t);

    struct Placed {
        const char* what;
        const Rect& rect;
        const TextSize* text;
    };
    const std::vector<Placed> placed = {
        {"panel", l.panel, nullptr},
        {"title", l.title, &t.title},
        {"version", l.version, &t.version},
        {"date", l.date, &t.date},
        {"author caption", l.authorCaption, &t.authorCaption},
        {"author", l.author, &t.author},
        {"home caption", l.homeCaption, &t.homeCaption},
        {"home", l.home, &t.home},
        {"mail caption", l.mailCaption, &t.mailCaption},
        {"mail", l.mail, &t.mail},
        {"OK", l.ok, nullptr},
    };
    const int margin = dialogs::X(base, 8);
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.what);
        if (p.text) {
            // Room for the text and a pixel more for glyphs reaching past their advance.
            EXPECT_GT(p.rect.width, p.text->width);
            EXPECT_GE(p.rect.height, p.text->height);
        }
        EXPECT_GE(p.rect.left, 0);
        EXPECT_GE(p.rect.top, 0);
        EXPECT_LE(Right(p.rect), l.clientWidth - (p.text ? margin : 0));
        EXPECT_LE(Bottom(p.rect), l.clientHeight);
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(Overlap(placed[i].rect, placed[j].rect)) << placed[i].what << " and " << placed[j].what;

    // A caption keeps clear of its value; the icon sits inside the panel.
    for (const Rect* caption : {&l.authorCaption, &l.homeCaption, &l.mailCaption})
        EXPECT_LT(Right(*caption), l.author.left);
    EXPECT_GE(l.icon.left, 0);
    EXPECT_LE(l.icon.left + l.icon.width, l.panel.width);
    // The OK button stands below the last row.
    EXPECT_GE(l.ok.top, Bottom(l.mail));
}

INSTANTIATE_TEST_SUITE_P(Dpi, AboutBoxFonts, testing::ValuesIn(kFontCases),
                         [](const testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

TEST(AboutBoxLayout, ALongTitleWidensTheBoxAndEveryValueStartsUnderIt)
{
    AboutBoxTexts t = Texts(96);
    const AboutBoxLayout usual = dialogs::LayOutAboutBox(DialogBase{7, 15}, t);
    t.title.width = 400;
    const AboutBoxLayout wide = dialogs::LayOutAboutBox(DialogBase{7, 15}, t);
    EXPECT_EQ(wide.clientWidth, wide.title.left + 400 + 2 + 14);
    EXPECT_GT(wide.clientWidth, usual.clientWidth);
    for (const Rect* value : {&wide.version, &wide.date, &wide.author, &wide.home, &wide.mail})
        EXPECT_EQ(value->left, wide.title.left);
}

TEST(AboutBoxLayout, AWideCaptionMovesTheValuesRight)
{
    AboutBoxTexts t = Texts(96);
    t.authorCaption.width = 80;  // 34 + 80 reaches past the usual value column at 91
    const AboutBoxLayout l = dialogs::LayOutAboutBox(DialogBase{7, 15}, t);
    EXPECT_EQ(l.authorCaption.left, 34);
    EXPECT_GT(l.author.left, 34 + 80 + 1);
    EXPECT_EQ(l.title.left, l.author.left);
}

TEST(AboutBoxLayout, AnIconLargerThanThePanelIsCentredWithNegativeOffsets)
{
    AboutBoxTexts t = Texts(96);
    t.iconSize = 70;
    const AboutBoxLayout l = dialogs::LayOutAboutBox(DialogBase{7, 15}, t);
    EXPECT_EQ(l.icon.left, (63 - 70) / 2);
    EXPECT_EQ(l.icon.top, (63 - 70) / 2);
    EXPECT_LT(l.icon.left, 0);
}

}  // namespace
