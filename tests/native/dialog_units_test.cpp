// Dialog-unit arithmetic: MulDiv's rounding, the average-width truncation and the pixel
// layouts of the password dialogs.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/dialog_units.h"
#include "tests/support/muldiv_cases.h"

namespace {

using dialogs::DialogBase;
using dialogs::PasswordDialogLayout;
using dialogs::Rect;

TEST(MulDiv, MatchesWindows)
{
    for (const MulDivCase& c : kMulDivCases) {
        SCOPED_TRACE(testing::Message() << c.number << " * " << c.numerator << " / " << c.denominator);
        EXPECT_EQ(dialogs::MulDiv(c.number, c.numerator, c.denominator), c.expected);
    }
}

TEST(DialogUnits, XAndYRoundHalvesAwayFromZero)
{
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of its height:
    // 38 * 5 / 4 = 47.5 and 36 * 13 / 8 = 58.5. Adding a half and rounding down would turn -58.5
    // into -58, which the negative cases rule out.
    const DialogBase base{5, 13};
    EXPECT_EQ(dialogs::X(base, 38), 48);  // 47.5
    EXPECT_EQ(dialogs::X(base, -38), -48);
    EXPECT_EQ(dialogs::Y(base, 36), 59);  // 58.5
    EXPECT_EQ(dialogs::Y(base, -36), -59);
    EXPECT_EQ(dialogs::Y(base, 18), 29);  // 29.25
}

TEST(AverageCharWidth, TruncatesTheWidthAndKeepsTheHeight)
{
    struct Case {
        int cx, cy, width, height;
    };
    // The extent covers 52 letters, so the width is cx / 52 without rounding: 311 gives 5, 312
    // gives 6, and 51 gives 0.
    const Case cases[] = {{311, 13, 5, 13}, {312, 13, 6, 13}, {363, 16, 6, 16}, {364, 16, 7, 16}, {51, 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << " x " << c.cy);
        const DialogBase base = dialogs::AverageCharWidthFromExtent(c.cx, c.cy);
        EXPECT_EQ(base.width, c.width);
        EXPECT_EQ(base.height, c.height);
    }
}

// The measured text and its length have to agree, since the average is taken over exactly these 26
// + 26 letters.
TEST(AverageCharWidth, MeasuresTheCapitalsThenTheSmallLetters)
{
    std::string expected;
    for (char ch = 'A'; ch <= 'Z'; ++ch)
        expected += ch;
    for (char ch = 'a'; ch <= 'z'; ++ch)
        expected += ch;
    EXPECT_EQ(std::string(dialogs::kAverageCharWidthText), expected);
    EXPECT_EQ(dialogs::kAverageCharWidthLength, 52);
}

void ExpectRect(const Rect& actual, const Rect& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
}

struct LayoutCase {
    const char* name;
    // A pointer to the layout function lets one loop check both dialogs.
    PasswordDialogLayout (*make)(const DialogBase&);
    DialogBase base;
    // Written out in pixels instead of computed with X and Y, so a mistake in the conversion
    // cannot hide in both sides. The button widths 75, 63 and 88 match 50 units at base widths 6,
    // 5 and 7, where 62.5 and 87.5 round up.
    PasswordDialogLayout expected;
};

// Labels (sized to their text) and fields (default height) leave those sizes at 0.
// clang-format off
const LayoutCase kLayoutCases[] = {
    {"one field, 6 x 13", dialogs::OneFieldLayout, {6, 13},
     {270, 114, 1, {{12, 13, 0, 0}, {}}, {{12, 29, 246, 0}, {}}, {57, 75, 75, 23}, {138, 75, 75, 23}}},
    {"two fields, 6 x 13", dialogs::TwoFieldLayout, {6, 13},
     {270, 159, 2, {{12, 13, 0, 0}, {12, 59, 0, 0}}, {{12, 29, 246, 0}, {12, 75, 246, 0}},
      {57, 120, 75, 23}, {138, 120, 75, 23}}},
    {"one field, 5 x 13", dialogs::OneFieldLayout, {5, 13},
     {225, 114, 1, {{10, 13, 0, 0}, {}}, {{10, 29, 205, 0}, {}}, {48, 75, 63, 23}, {115, 75, 63, 23}}},
    {"two fields, 7 x 16", dialogs::TwoFieldLayout, {7, 16},
     {315, 196, 2, {{14, 16, 0, 0}, {14, 72, 0, 0}}, {{14, 36, 287, 0}, {14, 92, 287, 0}},
      {67, 148, 88, 28}, {161, 148, 88, 28}}},
};
// clang-format on

TEST(PasswordDialogLayout, PlacesEveryControlForTheBase)
{
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        const PasswordDialogLayout l = c.make(c.base);
        EXPECT_EQ(l.clientWidth, c.expected.clientWidth);
        EXPECT_EQ(l.clientHeight, c.expected.clientHeight);
        // Stops here on a wrong count, because the loop below uses it as an index into the labels
        // and fields. With one field, the second label and field are not compared.
        ASSERT_EQ(l.fieldCount, c.expected.fieldCount);
        for (int i = 0; i < l.fieldCount; ++i) {
            // Numbers the pair from 1 in the failure message, on top of the case name and the
            // control's name.
            SCOPED_TRACE(i + 1);
            ExpectRect(l.labels[i], c.expected.labels[i], "label");
            ExpectRect(l.fields[i], c.expected.fields[i], "field");
        }
        ExpectRect(l.ok, c.expected.ok, "OK");
        ExpectRect(l.cancel, c.expected.cancel, "Cancel");
    }
}

}  // namespace
