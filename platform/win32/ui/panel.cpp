/*
 * Draws a panel framed by up to two bevels and shows an icon at its own size inside such a panel.
 * For WM_PAINT the class brush has filled the background and only the frames are drawn; for
 * WM_PRINTCLIENT the panel fills it itself. IconImage is created on the form and then moved into
 * the panel, and it owns the icon copy that its static control displays.
 */
#include "platform/win32/ui/panel.h"

#include <utility>

namespace ui {

namespace {

const char kPanelClass[] = "VardexPanel";

// A one-pixel frame: light along the top and left edges, dark along the bottom and right.
void Frame(HDC dc, const RECT& r, int light, int dark)
{
    // Top and left stop one pixel short, leaving the shared corners to the dark lines: in a 10 x
    // 10 frame the top line covers x 0 to 8 and the right line covers x 9.
    const RECT top{r.left, r.top, r.right - 1, r.top + 1};
    const RECT left{r.left, r.top, r.left + 1, r.bottom - 1};
    const RECT bottom{r.left, r.bottom - 1, r.right, r.bottom};
    const RECT right{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &top, GetSysColorBrush(light));
    FillRect(dc, &left, GetSysColorBrush(light));
    FillRect(dc, &bottom, GetSysColorBrush(dark));
    FillRect(dc, &right, GetSysColorBrush(dark));
}

// Shrinks r by the pixel it used, so the next bevel lies inside. With None r stays as it is, and
// an inner bevel then runs along the edge.
void DrawBevel(HDC dc, RECT& r, Bevel bevel)
{
    if (bevel == Bevel::None)
        return;
    const bool raised = bevel == Bevel::Raised;
    Frame(dc, r, raised ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW, raised ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    InflateRect(&r, -1, -1);
}

SIZE SizeOfIcon(HICON icon)
{
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return SIZE{0, 0};
    // The icon's bitmaps are copies made for the caller.
    const platform::OwnedBitmap color(info.hbmColor);
    const platform::OwnedBitmap mask(info.hbmMask);
    BITMAP bitmap{};
    if (color && GetObjectW(color.Get(), sizeof bitmap, &bitmap))
        return SIZE{bitmap.bmWidth, bitmap.bmHeight};
    // An icon without a colour bitmap has both masks in one bitmap of double height: 32 x 64 means
    // a 32 x 32 icon.
    if (mask && GetObjectW(mask.Get(), sizeof bitmap, &bitmap))
        return SIZE{bitmap.bmWidth, bitmap.bmHeight / 2};  // AND mask above XOR mask
    return SIZE{0, 0};
}

}  // namespace

Panel::Panel(Form& parent)
    : Control(parent, OwnClass{kPanelClass, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)}, WS_CLIPCHILDREN)
{
}

void Panel::SetBevels(Bevel inner, Bevel outer)
{
    inner_ = inner;
    outer_ = outer;
    // TRUE has the background erased: Draw paints no background, so a bevel changed to None would
    // otherwise stay visible.
    InvalidateRect(Handle(), nullptr, TRUE);
}

void Panel::Draw(HDC dc) const
{
    RECT r{};
    GetClientRect(Handle(), &r);
    DrawBevel(dc, r, outer_);
    DrawBevel(dc, r, inner_);
}

LRESULT Panel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Handle(), &paint);
        Draw(dc);
        EndPaint(Handle(), &paint);
        return 0;
    }
    case WM_PRINTCLIENT: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT r{};
        GetClientRect(Handle(), &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        Draw(dc);
        return 0;
    }
    }
    return Control::HandleMessage(message, wParam, lParam);
}

IconImage::IconImage(Form& parent, Panel& panel) : Control(parent, "STATIC", SS_ICON, 0, "", 0)
{
    SetParent(Handle(), panel.Handle());
}

// The control is made to let go of the icon before icon_ is destroyed.
IconImage::~IconImage() { SendMessageW(Handle(), STM_SETICON, 0, 0); }

void IconImage::SetIcon(HICON icon)
{
    platform::OwnedIcon copy(icon ? CopyIcon(icon) : nullptr);
    SendMessageW(Handle(), STM_SETICON, reinterpret_cast<WPARAM>(copy.Get()), 0);
    // The control already shows the new copy when this assignment gives up the old one, so it is
    // not left with a destroyed icon.
    icon_ = std::move(copy);
    const SIZE size = IconSize();
    SetWindowPos(Handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE IconImage::IconSize() const { return SizeOfIcon(icon_.Get()); }

}  // namespace ui
