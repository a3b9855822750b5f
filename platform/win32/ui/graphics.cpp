#include "platform/win32/ui/graphics.h"

#include <cstddef>


namespace ui {

int PointsToHeight(int pointSize)
{
    const platform::WindowDc screen(nullptr);
    return -MulDiv(pointSize, GetDeviceCaps(screen.Get(), LOGPIXELSY), 72);
}

Font::Font(const std::string& face, int pointSize, int weight)
{
    LOGFONTA lf{};
    lf.lfHeight = PointsToHeight(pointSize);
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    handle_.Reset(CreateFontIndirectA(&lf));
}

Font::Font(const LOGFONTA& logFont) : handle_(CreateFontIndirectA(&logFont)) {}

std::string Font::Face() const
{
    LOGFONTA lf{};
    GetObjectA(handle_.Get(), sizeof lf, &lf);
    return lf.lfFaceName;
}

Font::~Font() = default;

namespace {

Font* NewFormFont()
{
    NONCLIENTMETRICSA metrics{};
    // The size XP knows: later systems accept it, XP refuses the larger one.
    metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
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
    GetTextExtentPoint32A(Handle(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

TEXTMETRICA Dc::TextMetrics() const
{
    TEXTMETRICA metrics{};
    GetTextMetricsA(Handle(), &metrics);
    return metrics;
}

}  // namespace ui
