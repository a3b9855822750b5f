/*
 * Keeps pictures as owned GDI bitmaps and paints one stretched over a control. Copying a Bitmap
 * copies its pixels, so two objects do not share a handle, while a move hands the handle over. The
 * form's WM_DRAWITEM leads to DrawItem.
 */
#include "platform/win32/ui/image.h"

namespace ui {

namespace {

// The caller owns the result; a null source gives null.
HBITMAP CopyPixels(HBITMAP source)
{
    if (!source)
        return nullptr;
    BITMAP info{};
    GetObjectW(source, sizeof info, &info);
    const platform::WindowDc screen(nullptr);
    HBITMAP copy = CreateCompatibleBitmap(screen.Get(), info.bmWidth, info.bmHeight);
    const platform::OwnedMemoryDc from(CreateCompatibleDC(screen.Get()));
    const platform::OwnedMemoryDc to(CreateCompatibleDC(screen.Get()));
    // Declared after the contexts, so both bitmaps are deselected before the contexts are deleted
    // and before the caller gets the copy.
    const platform::SelectedObject fromPicture(from.Get(), source);
    const platform::SelectedObject toPicture(to.Get(), copy);
    BitBlt(to.Get(), 0, 0, info.bmWidth, info.bmHeight, from.Get(), 0, 0, SRCCOPY);
    return copy;
}

}  // namespace

Bitmap::Bitmap(HBITMAP handle) : handle_(handle) {}

Bitmap::Bitmap(int width, int height)
{
    const platform::WindowDc screen(nullptr);
    handle_.Reset(CreateCompatibleBitmap(screen.Get(), width, height));
}

Bitmap::~Bitmap() = default;

Bitmap::Bitmap(const Bitmap& other) : handle_(CopyPixels(other.Handle())) {}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this != &other)
        handle_ = platform::OwnedBitmap(CopyPixels(other.Handle()));
    return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept = default;

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept = default;

SIZE Bitmap::Size() const
{
    BITMAP info{};
    // An empty bitmap or a failed query counts as 0 by 0.
    if (!handle_ || !GetObjectW(handle_.Get(), sizeof info, &info))
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

Image::Image(Form& parent) : Control(parent, "STATIC", SS_OWNERDRAW, 0, "", 0) {}

void Image::SetPicture(const Bitmap& picture)
{
    // A copy of the pixels, so the caller may change or drop its own picture afterwards.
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
    const platform::OwnedMemoryDc source(CreateCompatibleDC(item.hDC));
    const platform::SelectedObject picture(source.Get(), picture_.Handle());
    SetStretchBltMode(item.hDC, HALFTONE);
    // Setting HALFTONE requires the brush origin to be set again, or brushes may be misaligned.
    SetBrushOrgEx(item.hDC, 0, 0, nullptr);
    StretchBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, source.Get(), 0, 0, size.cx, size.cy,
               SRCCOPY);
}

}  // namespace ui
