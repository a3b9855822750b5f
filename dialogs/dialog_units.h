// Dialog units: windows built in code place their controls in quarters of the average letter
// width and eighths of the text height of their font. Portable: no <windows.h> here, so the
// arithmetic and the layouts are checked by the host build.
#pragma once

#include <cstdint>

namespace dialogs {

// Windows' MulDiv: number * numerator / denominator from the exact 64-bit product, rounded to
// the nearest integer with halves away from zero; -1 when the denominator is 0 or the result
// does not fit in [-2147483647, 2147483647].
std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator);

// The base of the layout: average letter width and text height, in pixels.
struct DialogBase {
    int width = 0;
    int height = 0;
};

// Horizontal n units in pixels: MulDiv(n, width, 4).
int X(const DialogBase& base, int n);
// Vertical n units in pixels: MulDiv(n, height, 8).
int Y(const DialogBase& base, int n);

// The 52 letters "A".."Z" then "a".."z" that AverageCharWidth measures in one call.
extern const char kAverageCharWidthText[];
constexpr int kAverageCharWidthLength = 52;

// The base from the measured extent of those 52 letters: width truncated, height as is.
DialogBase AverageCharWidthFromExtent(int extentWidth, int extentHeight);

// A control's place in its parent's client area, in pixels. A width or height of
// kOwnSize means the control chooses it: a label fits its text, an edit has its default height.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
constexpr int kOwnSize = 0;

// The password dialogs: one field (PasswordPrompt) or two (NewPasswordPrompt).
struct PasswordDialogLayout {
    int clientWidth = 0;
    int clientHeight = 0;
    int fieldCount = 1;
    Rect labels[2];  // sized to their text
    Rect fields[2];  // default height
    Rect ok;
    Rect cancel;
};

PasswordDialogLayout OneFieldLayout(const DialogBase& base);
PasswordDialogLayout TwoFieldLayout(const DialogBase& base);

// A text as measured in its font, in pixels.
struct TextSize {
    int width = 0;
    int height = 0;
};

// What the About box shows, measured in the fonts it shows them in.
struct AboutBoxTexts {
    int iconSize = 0;
    TextSize title, version, date;
    TextSize authorCaption, author, homeCaption, home, mailCaption, mail;
};

// The About box: its rows in dialog units, each label as wide as its measured text and a
// little more, so that nothing clips whatever the DPI or the font. The icon is placed inside
// the panel; every other rectangle is in the client area.
struct AboutBoxLayout {
    int clientWidth = 0;
    int clientHeight = 0;
    Rect panel, icon, title, version, date;
    Rect authorCaption, author, homeCaption, home, mailCaption, mail;
    Rect ok;
};

AboutBoxLayout LayOutAboutBox(const DialogBase& base, const AboutBoxTexts& texts);

}  // namespace dialogs
