#include "dialogs/dialog_units.h"

#include <algorithm>

namespace dialogs {

const char kAverageCharWidthText[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
static_assert(sizeof(kAverageCharWidthText) == kAverageCharWidthLength + 1, "52 letters");

std::int32_t MulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t(number) * numerator;
    // |product| < 2^62 and |denominator| <= 2^31: magnitudes never overflow in 64 bits.
    const bool negative = (product < 0) != (denominator < 0);
    const std::uint64_t p = product < 0 ? 0 - std::uint64_t(product) : std::uint64_t(product);
    const std::uint64_t d = denominator < 0 ? 0 - std::uint64_t(std::int64_t(denominator)) : std::uint64_t(denominator);
    const std::uint64_t rounded = (p + d / 2) / d;  // exact halves only exist for even d
    if (rounded > 2147483647u)
        return -1;
    const auto magnitude = std::int32_t(rounded);
    return negative ? -magnitude : magnitude;
}

int X(const DialogBase& base, int n) { return MulDiv(n, base.width, 4); }

int Y(const DialogBase& base, int n) { return MulDiv(n, base.height, 8); }

DialogBase AverageCharWidthFromExtent(int extentWidth, int extentHeight)
{
    return DialogBase{extentWidth / kAverageCharWidthLength, extentHeight};
}

namespace {

// Both dialogs are 180 units wide; the buttons stand 24 units above the bottom edge and the
// fields leave 8 units on either side.
constexpr int kClientUnitsX = 180;

PasswordDialogLayout Layout(const DialogBase& base, int fieldCount, int clientUnitsY)
{
    PasswordDialogLayout l;
    l.fieldCount = fieldCount;
    l.clientWidth = X(base, kClientUnitsX);
    l.clientHeight = Y(base, clientUnitsY);
    const int left = X(base, 8);
    const int fieldWidth = X(base, kClientUnitsX - 16);
    const int labelTops[2] = {8, 36};
    const int fieldTops[2] = {18, 46};
    for (int i = 0; i < fieldCount; ++i) {
        l.labels[i] = Rect{left, Y(base, labelTops[i]), kOwnSize, kOwnSize};
        l.fields[i] = Rect{left, Y(base, fieldTops[i]), fieldWidth, kOwnSize};
    }
    const int buttonTop = Y(base, clientUnitsY - 24);
    l.ok = Rect{X(base, 38), buttonTop, X(base, 50), Y(base, 14)};
    l.cancel = Rect{X(base, 92), buttonTop, X(base, 50), Y(base, 14)};
    return l;
}

}  // namespace

PasswordDialogLayout OneFieldLayout(const DialogBase& base) { return Layout(base, 1, 70); }

PasswordDialogLayout TwoFieldLayout(const DialogBase& base) { return Layout(base, 2, 98); }

AboutBoxLayout LayOutAboutBox(const DialogBase& base, const AboutBoxTexts& t)
{
    AboutBoxLayout l;
    // Glyphs of bold and underlined text may reach a pixel past their advance, and greyed text
    // is drawn twice, one pixel apart: a label gets a quarter letter more than its text.
    const int slack = std::max(1, X(base, 1));
    auto fit = [slack](const TextSize& text, int left, int top) {
        return Rect{left, top, text.width + slack, text.height};
    };
    auto right = [](const Rect& r) { return r.left + r.width; };
    auto bottom = [](const Rect& r) { return r.top + r.height; };

    const int panel = X(base, 36);
    l.panel = {X(base, 8), Y(base, 8), panel, panel};
    l.icon = {(panel - t.iconSize) / 2, (panel - t.iconSize) / 2, t.iconSize, t.iconSize};

    // Captions stand 20 pixels into the panel's column; the values start where the title
    // does, right of the panel and clear of the widest caption.
    const int captionLeft = l.panel.left + 20;
    const int widestCaption = std::max({t.authorCaption.width, t.homeCaption.width, t.mailCaption.width}) + slack;
    const int valueLeft = std::max(right(l.panel) + X(base, 8), captionLeft + widestCaption + X(base, 2));

    l.title = fit(t.title, valueLeft, l.panel.top);
    // Each row at its units, or below the row above when a large font needs it.
    l.version = fit(t.version, valueLeft, std::max(Y(base, 24), bottom(l.title)));
    l.date = fit(t.date, valueLeft, std::max(Y(base, 32), bottom(l.version)));
    // The captions share the panel's column: they start below it, however tall a wide font makes it.
    const int authorTop = std::max({Y(base, 46), bottom(l.date), bottom(l.panel) + Y(base, 2)});
    l.author = fit(t.author, valueLeft, authorTop);
    l.authorCaption = fit(t.authorCaption, captionLeft, authorTop);
    const int homeTop = std::max(Y(base, 56), std::max(bottom(l.author), bottom(l.authorCaption)));
    l.home = fit(t.home, valueLeft, homeTop);
    l.homeCaption = fit(t.homeCaption, captionLeft, homeTop);
    const int mailTop = std::max(Y(base, 66), std::max(bottom(l.home), bottom(l.homeCaption)));
    l.mail = fit(t.mail, valueLeft, mailTop);
    l.mailCaption = fit(t.mailCaption, captionLeft, mailTop);

    int widest = 0;
    for (const Rect* r : {&l.title, &l.version, &l.date, &l.author, &l.home, &l.mail})
        widest = std::max(widest, right(*r));
    l.clientWidth = widest + X(base, 8);

    const int buttonHeight = Y(base, 14);
    const int rowsBottom = std::max({bottom(l.mail), bottom(l.mailCaption), bottom(l.panel)});
    l.clientHeight = std::max(Y(base, 112), rowsBottom + Y(base, 6) + buttonHeight + Y(base, 8));
    l.ok = {MulDiv(l.clientWidth - panel, 1, 2), l.clientHeight - buttonHeight - Y(base, 8), panel, buttonHeight};
    return l;
}

}  // namespace dialogs
