// Saves what the screen shows as a PNG file, for scripts/run on a virtual screen:
//     screenshot.exe FILE.png
// Uncompressed (stored) deflate keeps it short; a 1024 x 768 screen makes a 2.4 MB file.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The CRC-32 that PNG uses, a byte at a time by table. The value is inverted on entry and exit, so
// passing an earlier result as crc continues it over the next bytes.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0)
{
    static std::uint32_t table[256];
    // Entry 0 is 0 even in a filled table, so entry 1 tells whether it has been built.
    if (!table[1])
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Highest byte first, as PNG wants: 1024 becomes 00 00 04 00.
void Put32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers the four type letters as well. An
// empty chunk is valid and still carries both.
void Chunk(Bytes& png, const char* type, const Bytes& data)
{
    Put32(png, static_cast<std::uint32_t>(data.size()));
    // An index, not a pointer, since the inserts may move the buffer.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Put32(png, Crc(png.data() + start, png.size() - start));
}

// A zlib stream of stored blocks.
Bytes Zlib(const Bytes& raw)
{
    Bytes z{0x78, 0x01};
    // The two running sums of Adler-32, taken over the raw bytes and not the block headers.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length has 16 bits, so 70,000 bytes become blocks of 65,535 and 4,465, the
    // second marked last. Empty input still needs one final block, which the test for pos == 0
    // lets through and the break ends.
    for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
        const std::size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        z.push_back(pos + n == raw.size() ? 1 : 0);
        // Length and its complement go lowest byte first, unlike the checksum at the end.
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
        if (n == 0)
            break;
    }
    Put32(z, b << 16 | a);
    return z;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot FILE.png\n");
        return 2;
    }
    // The virtual screen spans all monitors; its origin is negative when one lies left of or above
    // the primary.
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height stores the top row first, the order PNG needs.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !dib || w <= 0 || h <= 0) {
        std::fprintf(stderr, "screenshot: cannot read the screen\n");
        return 1;
    }
    SelectObject(dc, dib);
    BitBlt(dc, 0, 0, w, h, screen, x, y, SRCCOPY);
    // GDI may batch its calls; the copy must be finished before bits is read directly.
    GdiFlush();

    // Each row: filter byte 0, then red, green, blue.
    Bytes raw;
    // For 1024 x 768 that is 768 rows of 3,073 bytes, 2,360,064 in all.
    raw.reserve(static_cast<std::size_t>(h) * (w * 3 + 1));
    const auto* p = static_cast<const std::uint32_t*>(bits);
    for (int row = 0; row < h; ++row) {
        raw.push_back(0);
        for (int col = 0; col < w; ++col) {
            // Rows of 32-bit pixels have no padding, so w is the stride. A pixel 0x00123456 gives
            // 12, 34, 56 in hex.
            const std::uint32_t px = p[static_cast<std::size_t>(row) * w + col];
            raw.push_back(static_cast<std::uint8_t>(px >> 16));
            raw.push_back(static_cast<std::uint8_t>(px >> 8));
            raw.push_back(static_cast<std::uint8_t>(px));
        }
    }
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32(header, static_cast<std::uint32_t>(w));
    Put32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", Zlib(raw));
    Chunk(png, "IEND", {});

    // Binary mode, or each LF byte in the data would be written as CR LF.
    FILE* f = std::fopen(argv[1], "wb");
    const bool ok = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (f)
        std::fclose(f);
    if (!ok) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
