#include "platform/win32/ui/image.h"

#include <utility>

#include "platform/win32/ui/live_objects.h"

namespace ui {

namespace {

HBITMAP CopyPixels(HBITMAP source)
{
    if (!source)
        return nullptr;
    BITMAP info{};
    GetObjectA(source, sizeof info, &info);
    HDC screen = GetDC(nullptr);
    HBITMAP copy = CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    HGDIOBJ oldFrom = SelectObject(from, source);
    HGDIOBJ oldTo = SelectObject(to, copy);
    BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    return copy;
}

}  // namespace

Bitmap::Bitmap(HBITMAP handle) : handle_(handle)
{
    if (handle_)
        live::Count(live::Kind::Bitmap, +1);
}

Bitmap::Bitmap(int width, int height)
{
    HDC screen = GetDC(nullptr);
    handle_ = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    if (handle_)
        live::Count(live::Kind::Bitmap, +1);
}

Bitmap::~Bitmap()
{
    if (handle_) {
        DeleteObject(handle_);
        live::Count(live::Kind::Bitmap, -1);
    }
}

Bitmap::Bitmap(const Bitmap& other) : handle_(CopyPixels(other.handle_))
{
    if (handle_)
        live::Count(live::Kind::Bitmap, +1);
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this != &other) {
        Bitmap copy(other);
        std::swap(handle_, copy.handle_);
    }
    return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept
{
    std::swap(handle_, other.handle_);
    return *this;
}

SIZE Bitmap::Size() const
{
    BITMAP info{};
    if (!handle_ || !GetObjectA(handle_, sizeof info, &info))
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

Image::Image(Form& parent) : Control(parent, "STATIC", SS_OWNERDRAW, 0, "", 0) {}

void Image::SetPicture(const Bitmap& picture)
{
    picture_ = picture;
    InvalidateRect(Handle(), nullptr, FALSE);
}

void Image::DrawItem(const DRAWITEMSTRUCT& item)
{
    const RECT& r = item.rcItem;
    if (picture_.Empty()) {
        const auto color = Color();
        FillRect(item.hDC, &r, color ? ColorBrush() : GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    const SIZE size = picture_.Size();
    HDC source = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(source, picture_.Handle());
    SetStretchBltMode(item.hDC, HALFTONE);
    SetBrushOrgEx(item.hDC, 0, 0, nullptr);
    StretchBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, size.cx, size.cy,
               SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

}  // namespace ui
