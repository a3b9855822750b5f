#include "dialogs/dialog_units.h"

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
    const std::uint64_t d = denominator < 0 ? 0 - std::uint64_t(std::int64_t(denominator))
                                            : std::uint64_t(denominator);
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

}  // namespace dialogs
