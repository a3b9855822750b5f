// Writes assets/vardex.ico, the icon of both programs, from the padlock the program draws, one
// 32-bit image (colour with alpha, and a mask) per size. Run by hand when the padlock changes:
//     cmake --build --preset win64 --target make_icon
//     tests/harness/wine-harness start build/win64/wine
//     tests/harness/wine-harness run build/win64/wine build/win64/assets/make_icon.exe assets/vardex.ico
//     tests/harness/wine-harness stop build/win64/wine
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "lock/padlock_picture.h"
#include "platform/win32/handles.h"

namespace {

constexpr int kSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

void Put16(std::vector<char>& out, unsigned v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::vector<char>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// One icon image as an .ico file holds it: a DIB header of twice the height, the colour rows
// and then the mask rows, both bottom-up. Empty when the padlock cannot be drawn.
std::vector<char> IconImage(int size)
{
    std::vector<char> out;
    const platform::OwnedIcon icon = lock::PadlockIcon(size);
    if (!icon.Get())
        return out;
    ICONINFO info{};
    if (!GetIconInfo(icon.Get(), &info))
        return out;
    // The icon's bitmaps are copies made for the caller.
    const platform::OwnedBitmap colorBitmap(info.hbmColor);
    const platform::OwnedBitmap maskBitmap(info.hbmMask);

    const platform::WindowDc screenDc(nullptr);
    HDC screen = screenDc.Get();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = size;
    bi.bmiHeader.biHeight = size;  // bottom-up, as the file wants it
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> color(static_cast<std::size_t>(size) * size);
    const bool gotColor = GetDIBits(screen, info.hbmColor, 0, size, color.data(), &bi, DIB_RGB_COLORS) == size;

    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } maskInfo{};
    maskInfo.header = bi.bmiHeader;
    maskInfo.header.biBitCount = 1;
    const int maskStride = (size + 31) / 32 * 4;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride) * size);
    const bool gotMask = GetDIBits(screen, info.hbmMask, 0, size, mask.data(), reinterpret_cast<BITMAPINFO*>(&maskInfo),
                                   DIB_RGB_COLORS) == size;
    if (!gotColor || !gotMask)
        return out;

    Put32(out, sizeof(BITMAPINFOHEADER));
    Put32(out, static_cast<std::uint32_t>(size));
    Put32(out, static_cast<std::uint32_t>(size * 2));
    Put16(out, 1);
    Put16(out, 32);
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);  // BI_RGB, no image size, resolution and palette unused
    for (std::uint32_t p : color)
        Put32(out, p);
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "vardex.ico";
    std::vector<std::vector<char>> images;
    for (int size : kSizes) {
        images.push_back(IconImage(size));
        if (images.back().empty()) {
            std::fprintf(stderr, "cannot draw the padlock at %d pixels\n", size);
            return 1;
        }
    }

    std::vector<char> file;
    Put16(file, 0);
    Put16(file, 1);  // an icon, not a cursor
    Put16(file, static_cast<unsigned>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = kSizes[i];
        file.push_back(static_cast<char>(size >= 256 ? 0 : size));  // 0 stands for 256
        file.push_back(static_cast<char>(size >= 256 ? 0 : size));
        file.push_back(0);  // no palette
        file.push_back(0);
        Put16(file, 1);   // planes
        Put16(file, 32);  // bits per pixel
        Put32(file, static_cast<std::uint32_t>(images[i].size()));
        Put32(file, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(file.data(), static_cast<std::streamsize>(file.size()))) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    return 0;
}
