// The DPI a window is shown at: its monitor's where the system tells it per window (Windows 10
// 1607 on), else the screen's.
#pragma once

#include <windows.h>

namespace ui {

constexpr int kBaseDpi = 96;

int WindowDpi(HWND window);

// Pixels given at one DPI, at another.
inline int ScaleToDpi(int pixels, int fromDpi, int toDpi) { return MulDiv(pixels, toDpi, fromDpi); }

}  // namespace ui
