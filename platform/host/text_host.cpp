/*
 * Compares text without regard to ASCII case, supplies fixed separators and converts between
 * Windows-1252 and UTF-8. Both conversions share one table for bytes 0x80 to 0x9F, read by index
 * in one direction and searched by value in the other; other single-byte codes equal their Unicode
 * values.
 */
#include "platform/text.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// The host has no user locale worth following; ASCII letters are the ones that matter here.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameTextLocale(const std::string& a, const std::string& b)
{
    // The size test must come first: std::equal takes no end for b and would run past a shorter
    // one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

char LocaleDecimalSeparator() { return '.'; }

char LocaleDateSeparator() { return '/'; }

char LocaleTimeSeparator() { return ':'; }

namespace {

// Windows-1252's 0x80 to 0x9F; the five it leaves undefined map to the C1 controls, as
// Windows' own conversion does.
const std::uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are enough, as the codes passed in are single bytes or table entries below 0x10000.
// 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string AnsiToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Plain char may be signed, which would make the range test and the table index below go
        // wrong for bytes from 0x80 up.
        const auto byte = static_cast<unsigned char>(c);
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte);
    }
    return out;
}

std::string Utf8ToAnsi(const std::string& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t code = lead;
        std::size_t length = 1;
        // The lead byte tells the sequence length, and the mask keeps its payload bits. For E2 82
        // AC the code starts as 2, then grows to 0x82 and 0x20AC.
        if (lead >= 0xC0 && lead < 0xE0)
            length = 2, code = lead & 0x1F;
        else if (lead >= 0xE0 && lead < 0xF0)
            length = 3, code = lead & 0x0F;
        else if (lead >= 0xF0)
            length = 4, code = lead & 0x07;
        // The bound on i + k stops a sequence cut off by the end of the text from reading beyond
        // it.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        // Stays for a character Windows-1252 lacks, so a four-byte sequence yields a single
        // question mark.
        char ansi = '?';
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            ansi = static_cast<char>(code);
        } else {
            // The position in the table gives the byte: 0x20AC is entry 0 and becomes 0x80.
            for (int k = 0; k < 32; ++k)
                if (kCp1252High[k] == code)
                    ansi = static_cast<char>(0x80 + k);
        }
        out += ansi;
    }
    return out;
}

}  // namespace platform
