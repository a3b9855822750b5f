// What ends up on screen, read back as pixels (Windows test programs only).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// 0x00RRGGBB, rows top to bottom.
using Pixels = std::vector<std::uint32_t>;

// Lets draw(memoryDc, screenDc) paint into a 32-bit w x h bitmap and returns its pixels.
template <typename Draw>
Pixels Paint(int w, int h, Draw draw)
{
    Pixels out;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dc && bitmap && bits) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        draw(dc, screen);
        GdiFlush();
        const auto* p = static_cast<const std::uint32_t*>(bits);
        out.assign(p, p + static_cast<std::size_t>(w) * h);
        SelectObject(dc, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (dc)
        DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return out;
}

// A rectangle of the screen as it is shown now.
inline Pixels CaptureScreen(const RECT& r)
{
    return Paint(r.right - r.left, r.bottom - r.top, [&](HDC dc, HDC screen) {
        BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
    });
}

// A control's own drawing of its client area, as WM_PRINTCLIENT gives it.
inline Pixels PrintClient(HWND control, LPARAM flags = PRF_CLIENT)
{
    RECT r{};
    GetClientRect(control, &r);
    return Paint(r.right, r.bottom,
                 [&](HDC dc, HDC) { SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags); });
}

// A pixel as GDI's COLORREF.
inline COLORREF ColorOf(std::uint32_t pixel) { return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF); }
