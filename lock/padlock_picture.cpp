#include "lock/padlock_picture.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lock {

namespace {

constexpr int kWidth = 150;
constexpr int kHeight = 100;

// Where the padlock lies in the picture, shackle and rim included: the icon shows this square.
constexpr RECT kPadlockSquare{30, 5, 121, 96};

// In the picture's own coordinates; the icon draws it through a mapping mode.
void DrawPadlock(HDC dc)
{
    // The shackle: a thick grey arch standing on the body.
    const platform::OwnedPen shackle(CreatePen(PS_SOLID, 10, RGB(170, 170, 180)));
    const platform::SelectedObject shacklePen(dc, shackle.Get());
    const platform::SelectedObject noFill(dc, GetStockObject(NULL_BRUSH));
    Arc(dc, 49, 10, 101, 62, 101, 36, 49, 36);
    MoveToEx(dc, 49, 36, nullptr);
    LineTo(dc, 49, 50);
    MoveToEx(dc, 101, 36, nullptr);
    LineTo(dc, 101, 50);

    // The body: a gold block with a darker rim.
    const platform::OwnedPen rim(CreatePen(PS_SOLID, 2, RGB(140, 100, 10)));
    const platform::OwnedBrush gold(CreateSolidBrush(RGB(218, 165, 32)));
    {
        const platform::SelectedObject rimPen(dc, rim.Get());
        const platform::SelectedObject goldFill(dc, gold.Get());
        RoundRect(dc, 35, 46, 116, 96, 10, 10);
    }

    // The keyhole.
    const platform::SelectedObject noPen(dc, GetStockObject(NULL_PEN));
    const platform::SelectedObject blackFill(dc, GetStockObject(BLACK_BRUSH));
    Ellipse(dc, 69, 58, 82, 71);
    const POINT slot[] = {{72, 68}, {79, 68}, {81, 86}, {70, 86}};
    Polygon(dc, slot, 4);
}

// A top-down 32-bit DIB section; bits receives its pixels, 0x00RRGGBB.
platform::OwnedBitmap NewDib(HDC screen, int width, int height, std::uint32_t*& bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    platform::OwnedBitmap dib(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
    bits = static_cast<std::uint32_t*>(pixels);
    return dib;
}

}  // namespace

ui::Bitmap PadlockPicture()
{
    ui::Bitmap picture(kWidth, kHeight);
    {
        const platform::WindowDc screen(nullptr);
        const platform::OwnedMemoryDc dc(CreateCompatibleDC(screen.Get()));
        const platform::SelectedObject drawing(dc.Get(), picture.Handle());
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        DrawPadlock(dc.Get());
    }
    return picture;
}

platform::OwnedIcon PadlockIcon(int size)
{
    if (size <= 0)
        return {};
    // GDI draws without smoothing: draw eight times larger on a colour the padlock lacks,
    // then let each icon pixel's coverage of the padlock be its opacity.
    constexpr int kSamples = 8;
    constexpr std::uint32_t kKey = 0x00FF00FF;
    const int big = size * kSamples;

    const platform::WindowDc screen(nullptr);
    const platform::OwnedMemoryDc memory(CreateCompatibleDC(screen.Get()));
    HDC dc = memory.Get();
    std::uint32_t* large = nullptr;
    const platform::OwnedBitmap largeDib = NewDib(screen.Get(), big, big, large);
    std::uint32_t* color = nullptr;
    const platform::OwnedBitmap colorDib = NewDib(screen.Get(), size, size, color);
    const platform::OwnedBitmap mask(CreateBitmap(size, size, 1, 1, nullptr));
    platform::OwnedIcon icon;

    if (dc && largeDib && colorDib && mask) {
        std::optional<platform::SelectedObject> drawing(std::in_place, dc, largeDib.Get());
        for (int i = 0; i < big * big; ++i)
            large[i] = kKey;
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, kPadlockSquare.left, kPadlockSquare.top, nullptr);
        SetWindowExtEx(dc, kPadlockSquare.right - kPadlockSquare.left, kPadlockSquare.bottom - kPadlockSquare.top,
                       nullptr);
        SetViewportExtEx(dc, big, big, nullptr);
        DrawPadlock(dc);
        GdiFlush();

        // The mask is 1 where the icon is transparent; rows of a 1-bit bitmap are words.
        const int maskStride = (size + 15) / 16 * 2;
        std::vector<std::uint8_t> maskBits(static_cast<std::size_t>(maskStride) * size, 0);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                unsigned covered = 0, r = 0, g = 0, b = 0;
                for (int sy = 0; sy < kSamples; ++sy) {
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const std::uint32_t p = large[(y * kSamples + sy) * big + x * kSamples + sx] & 0xFFFFFF;
                        if (p == kKey)
                            continue;
                        ++covered;
                        r += (p >> 16) & 0xFF;
                        g += (p >> 8) & 0xFF;
                        b += p & 0xFF;
                    }
                }
                std::uint32_t pixel = 0;
                if (covered) {
                    const std::uint32_t alpha = covered * 255 / (kSamples * kSamples);
                    pixel = alpha << 24 | (r / covered) << 16 | (g / covered) << 8 | b / covered;
                } else {
                    maskBits[static_cast<std::size_t>(y) * maskStride + x / 8] |=
                        static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
                color[y * size + x] = pixel;
            }
        }
        SetBitmapBits(mask.Get(), static_cast<LONG>(maskBits.size()), maskBits.data());
        drawing.reset();

        // The icon gets copies of the bitmaps: ours go when this ends.
        ICONINFO info{};
        info.fIcon = TRUE;
        info.hbmMask = mask.Get();
        info.hbmColor = colorDib.Get();
        icon.Reset(CreateIconIndirect(&info));
    }
    return icon;
}

}  // namespace lock
