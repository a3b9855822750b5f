#include "platform/win32/ui/graphics.h"

#include <cstddef>

#include "platform/win32/wide_text.h"

namespace ui {

int PointsToHeight(int pointSize)
{
    const platform::WindowDc screen(nullptr);
    return -MulDiv(pointSize, GetDeviceCaps(screen.Get(), LOGPIXELSY), 72);
}

Font::Font(const std::string& face, int pointSize, int weight)
{
    LOGFONTW lf{};
    lf.lfHeight = PointsToHeight(pointSize);
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(lf.lfFaceName, platform::Wide(face).c_str(), LF_FACESIZE);
    handle_.Reset(CreateFontIndirectW(&lf));
}

Font::Font(const LOGFONTW& logFont) : handle_(CreateFontIndirectW(&logFont)) {}

std::string Font::Face() const
{
    LOGFONTW lf{};
    GetObjectW(handle_.Get(), sizeof lf, &lf);
    return platform::Narrow(lf.lfFaceName);
}

Font::~Font() = default;

namespace {

Font* NewFormFont()
{
    NONCLIENTMETRICSW metrics{};
    // The size XP knows: later systems accept it, XP refuses the larger one.
    metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        return new Font(metrics.lfMessageFont);
    return new Font("MS Shell Dlg", 8);
}

}  // namespace

const Font& Font::FormDefault()
{
    // Lives as long as the process: forms and their controls refer to it until they end.
    static const Font* font = NewFormFont();
    return *font;
}

Dc::Dc(HWND window) : dc_(window) {}

Dc::~Dc() = default;

void Dc::SetFont(const Font& font)
{
    // The font first selected goes back in at the end, not one of ours.
    font_.reset();
    font_.emplace(Handle(), font.Handle());
}

SIZE Dc::TextExtent(const std::string& text) const
{
    SIZE size{};
    const std::wstring wide = platform::Wide(text);
    GetTextExtentPoint32W(Handle(), wide.c_str(), static_cast<int>(wide.size()), &size);
    return size;
}

TEXTMETRICW Dc::TextMetrics() const
{
    TEXTMETRICW metrics{};
    GetTextMetricsW(Handle(), &metrics);
    return metrics;
}

}  // namespace ui
