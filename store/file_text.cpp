/*
 * Checks lines for well-formed UTF-8 and converts those that fail from the ANSI code page.
 * DecodeFileLines drops the byte order mark and then passes each line through DecodeLine, which
 * relies on IsUtf8 for the choice.
 */
#include "store/file_text.h"

#include <cstddef>
#include <cstdint>

#include "platform/text.h"

namespace store {

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

bool IsUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t lowest = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
            lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            lowest = 0x10000;
        } else {
            return false;  // a continuation byte first, C0, C1 or F5 to FF
        }
        // A sequence cut off by the end of the text is refused here, before the loop would read
        // past it.
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (!IsContinuation(next))
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // E0 80 80 decodes to 0, below the 0x800 where three-byte forms begin, and ED A0 80 to the
        // surrogate D800; both are refused.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string DecodeLine(const std::string& line) { return IsUtf8(line) ? line : platform::AnsiToUtf8(line); }

std::vector<std::string> DecodeFileLines(std::vector<std::string> lines)
{
    // The mark goes before decoding, else a first line in the ANSI code page would have it
    // converted into ordinary characters.
    if (!lines.empty() && lines.front().compare(0, 3, kByteOrderMark) == 0)
        lines.front().erase(0, 3);
    for (std::string& line : lines)
        line = DecodeLine(line);
    return lines;
}

}  // namespace store
