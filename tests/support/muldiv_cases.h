// MulDiv cases with the results Windows gives: the portable MulDiv is checked against them on
// the host, and against them and the real kernel32 MulDiv under Wine.
#pragma once

#include <cstdint>

struct MulDivCase {
    std::int32_t number;
    std::int32_t numerator;
    std::int32_t denominator;
    std::int32_t expected;
};

constexpr std::int32_t kMaxInt = 2147483647;
constexpr std::int32_t kMinInt = -kMaxInt - 1;

// MulDiv(INT_MIN, x, negative) is left out: Wine negates the number first and gets the sign
// wrong there.
// clang-format off
constexpr MulDivCase kMulDivCases[] = {
    // Layout figures at a base of 6 x 13.
    {180, 6, 4, 270},
    {70, 13, 8, 114},  // 113.75
    {18, 13, 8, 29},   // 29.25
    {36, 13, 8, 59},   // 58.5
    {38, 6, 4, 57},
    // Halves go away from zero, whatever the signs.
    {1, 1, 2, 1},
    {3, 1, 2, 2},
    {5, 1, 2, 3},
    {-1, 1, 2, -1},
    {-5, 1, 2, -3},
    {5, -1, 2, -3},
    {5, 1, -2, -3},
    {-5, -1, 2, 3},
    {-5, 1, -2, 3},
    {5, -1, -2, 3},
    {-5, -1, -2, -3},
    {38, 5, 4, 48},    // 47.5
    {-38, 5, 4, -48},
    // Other fractions go to the nearest integer.
    {7, 1, 3, 2},
    {8, 1, 3, 3},
    {-7, 1, 3, -2},
    {-8, 1, 3, -3},
    {8, -1, -3, 3},
    {0, 5, 7, 0},
    {0, -5, 7, 0},
    // The product is exact in 64 bits.
    {kMaxInt, kMaxInt, kMaxInt, kMaxInt},
    {kMaxInt, 2, 2, kMaxInt},
    {kMinInt, 1, 2, -1073741824},
    {kMinInt, 3, 6, -1073741824},
    {65536, 65536, 4, 1073741824},
    {kMaxInt, -1, 1, -kMaxInt},
    // Division by zero and results outside [-2147483647, 2147483647] give -1.
    {5, 5, 0, -1},
    {0, 0, 0, -1},
    {kMaxInt, 2, 1, -1},
    {kMinInt, 1, 1, -1},
    {kMinInt, -1, 1, -1},
    {kMinInt, kMinInt, kMaxInt, -1},
    {1431655765, 3, 2, -1},  // 2147483647.5 rounds out of range
    {-1431655765, 3, 2, -1},
    {1431655765, 3, 3, 1431655765},
    {1431655764, 3, 2, 2147483646},
};
// clang-format on
