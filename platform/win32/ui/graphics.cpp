#include "platform/win32/ui/graphics.h"

#include <cstddef>

#include "platform/win32/ui/live_objects.h"

namespace ui {

int PointsToHeight(int pointSize)
{
    HDC screen = GetDC(nullptr);
    const int height = -MulDiv(pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return height;
}

Font::Font(const std::string& face, int pointSize, int weight)
{
    LOGFONTA lf{};
    lf.lfHeight = PointsToHeight(pointSize);
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    handle_ = CreateFontIndirectA(&lf);
    if (handle_)
        live::Count(live::Kind::Font, +1);
}

Font::Font(const LOGFONTA& logFont) : handle_(CreateFontIndirectA(&logFont))
{
    if (handle_)
        live::Count(live::Kind::Font, +1);
}

std::string Font::Face() const
{
    LOGFONTA lf{};
    GetObjectA(handle_, sizeof lf, &lf);
    return lf.lfFaceName;
}

Font::~Font()
{
    if (handle_) {
        DeleteObject(handle_);
        live::Count(live::Kind::Font, -1);
    }
}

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

Canvas::Canvas(HWND window) : window_(window), dc_(GetDC(window)) {}

Canvas::~Canvas()
{
    if (originalFont_)
        SelectObject(dc_, originalFont_);
    ReleaseDC(window_, dc_);
}

void Canvas::SetFont(const Font& font)
{
    HGDIOBJ previous = SelectObject(dc_, font.Handle());
    if (!originalFont_)
        originalFont_ = previous;
}

SIZE Canvas::TextExtent(const std::string& text) const
{
    SIZE size{};
    GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

TEXTMETRICA Canvas::TextMetrics() const
{
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc_, &metrics);
    return metrics;
}

}  // namespace ui
