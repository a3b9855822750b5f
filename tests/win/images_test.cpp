// The pictures drawn in code: the menus' 16 x 16 images and the program icon.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "config/menu_images.h"
#include "lock/padlock_picture.h"
#include "tests/support/pixels.h"

namespace {

using config::kMenuImageCount;
using config::kMenuImageMask;
using config::kMenuImageSize;
using config::MenuImage;

// Copies the picture through a second memory DC onto the surface that Paint hands out, so a bitmap
// and a drawn image can be compared pixel by pixel. The size is the caller's and is not read from
// the picture.
Pixels PixelsOf(const ui::Bitmap& picture, int w, int h)
{
    return Paint(w, h, [&](HDC dc, HDC screen) {
        HDC source = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(source, picture.Handle());
        BitBlt(dc, 0, 0, w, h, source, 0, 0, SRCCOPY);
        // The DC's first bitmap goes back in before the DC is deleted, so the picture's handle is
        // left selected nowhere and its owner can delete it.
        SelectObject(source, old);
        DeleteDC(source);
    });
}

// Compares channel by channel, bounds included. With gold (218, 165, 32) and a tolerance of 24,
// red may be 194 to 242, green 141 to 189 and blue 8 to 56.
bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST(MenuImages, EachIsAPictureOfItsOwnOnATransparentGround)
{
    std::vector<Pixels> all;
    for (int i = 0; i < kMenuImageCount; ++i) {
        SCOPED_TRACE(i);
        const ui::Bitmap picture = config::MenuPicture(static_cast<MenuImage>(i));
        const SIZE size = picture.Size();
        EXPECT_EQ(size.cx, kMenuImageSize);
        EXPECT_EQ(size.cy, kMenuImageSize);

        const Pixels pixels = PixelsOf(picture, kMenuImageSize, kMenuImageSize);
        const auto painted =
            std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return ColorOf(p) != kMenuImageMask; });
        // Something to see, and some ground to see through.
        EXPECT_GE(painted, 40);
        EXPECT_LT(painted, kMenuImageSize * kMenuImageSize);
        // Each picture is compared with the ones before it, so every pair is checked once: picture
        // 3 against 0, 1 and 2.
        for (std::size_t j = 0; j < all.size(); ++j)
            EXPECT_NE(pixels, all[j]) << "the same as picture " << j;
        all.push_back(pixels);
    }
}

// Through the list, as menus and the toolbar draw them: each at its index, the ground showing.
TEST(MenuImages, AddedToAnImageListAtTheirIndexes)
{
    ui::ImageList list;
    config::AddMenuImages(list);
    // An ASSERT, since the loop below draws by index and needs all the images to be there.
    ASSERT_EQ(list.Count(), kMenuImageCount);

    const COLORREF ground = RGB(0, 128, 0);
    for (int i = 0; i < kMenuImageCount; ++i) {
        SCOPED_TRACE(i);
        const Pixels drawn = Paint(kMenuImageSize, kMenuImageSize, [&](HDC dc, HDC) {
            RECT all{0, 0, kMenuImageSize, kMenuImageSize};
            HBRUSH brush = CreateSolidBrush(ground);
            FillRect(dc, &all, brush);
            DeleteObject(brush);
            // ILD_TRANSPARENT leaves the ground alone where the image is masked, whatever
            // background colour the list has.
            ImageList_Draw(list.Handle(), i, dc, 0, 0, ILD_TRANSPARENT);
        });
        const Pixels own = PixelsOf(config::MenuPicture(static_cast<MenuImage>(i)), kMenuImageSize, kMenuImageSize);
        // Pixels are stored row by row: at a width of 16, p = 35 is reported as pixel 3,2.
        for (std::size_t p = 0; p < own.size(); ++p) {
            const COLORREF expected = ColorOf(own[p]) == kMenuImageMask ? ground : ColorOf(own[p]);
            ASSERT_EQ(ColorOf(drawn[p]), expected) << "pixel " << p % kMenuImageSize << "," << p / kMenuImageSize;
        }
    }
}

TEST(PadlockIcon, ThePadlockAtTheAskedSizeWithTheGroundShowingAroundIt)
{
    struct Ground {
        COLORREF color;
        const char* name;
    };
    // One ground could match a wrongly filled corner by chance: a black box around the padlock
    // would pass on black, but fails on blue and white.
    const Ground grounds[] = {{RGB(58, 110, 165), "blue"}, {RGB(0, 0, 0), "black"}, {RGB(255, 255, 255), "white"}};
    const COLORREF gold = RGB(218, 165, 32);

    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        const platform::OwnedIcon owned = lock::PadlockIcon(size);
        HICON icon = owned.Get();
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP color{};
        ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof color, &color));
        EXPECT_EQ(color.bmWidth, size);
        EXPECT_EQ(color.bmHeight, size);
        // GetIconInfo makes new copies of both bitmaps, which the caller must delete. The icon
        // itself stays with owned and is drawn below.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);

        for (const Ground& ground : grounds) {
            SCOPED_TRACE(ground.name);
            const Pixels pixels = Paint(size, size, [&](HDC dc, HDC) {
                RECT all{0, 0, size, size};
                HBRUSH brush = CreateSolidBrush(ground.color);
                FillRect(dc, &all, brush);
                DeleteObject(brush);
                DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
            });
            // Takes a point as fractions of the icon, so the same spots serve every size. At size
            // 16, (0.49, 0.27) is column 7, row 4, index 71. Both fractions must stay below 1, or
            // the index leaves its row or the picture.
            auto at = [&](double fx, double fy) {
                return ColorOf(pixels[static_cast<int>(fy * size) * size + static_cast<int>(fx * size)]);
            };
            int opaque = 0;
            for (std::uint32_t p : pixels)
                opaque += ColorOf(p) != ground.color;
            // At least a third of the square must differ from the ground: 85 pixels at 16, 341 at
            // 32 and 768 at 48.
            EXPECT_GE(opaque, size * size / 3);
            // The corners and the hole of the shackle show the ground; the body is gold.
            EXPECT_EQ(at(0, 0), ground.color);
            EXPECT_EQ(at(0.99, 0.02), ground.color);
            EXPECT_EQ(at(0.49, 0.27), ground.color);
            EXPECT_TRUE(Near(at(0.2, 0.85), gold, 24));
            EXPECT_TRUE(Near(at(0.8, 0.6), gold, 24));
        }
    }
}

}  // namespace
