#include "lock/padlock_picture.h"

namespace lock {

ui::Bitmap PadlockPicture()
{
    constexpr int kWidth = 150;
    constexpr int kHeight = 100;
    ui::Bitmap picture(kWidth, kHeight);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ oldBitmap = SelectObject(dc, picture.Handle());

    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    // The shackle: a thick grey arch standing on the body.
    HPEN shackle = CreatePen(PS_SOLID, 10, RGB(170, 170, 180));
    HGDIOBJ oldPen = SelectObject(dc, shackle);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Arc(dc, 49, 10, 101, 62, 101, 36, 49, 36);
    MoveToEx(dc, 49, 36, nullptr);
    LineTo(dc, 49, 50);
    MoveToEx(dc, 101, 36, nullptr);
    LineTo(dc, 101, 50);

    // The body: a gold block with a darker rim.
    HPEN rim = CreatePen(PS_SOLID, 2, RGB(140, 100, 10));
    HBRUSH gold = CreateSolidBrush(RGB(218, 165, 32));
    SelectObject(dc, rim);
    SelectObject(dc, gold);
    RoundRect(dc, 35, 46, 116, 96, 10, 10);

    // The keyhole.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Ellipse(dc, 69, 58, 82, 71);
    const POINT slot[] = {{72, 68}, {79, 68}, {81, 86}, {70, 86}};
    Polygon(dc, slot, 4);

    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(gold);
    DeleteObject(rim);
    DeleteObject(shackle);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return picture;
}

}  // namespace lock
