/*
 * Scrolls centred lines upwards one pixel per timer tick, copying from an image of the whole text.
 * Measure must follow each change of lines or font: it drops the image, takes new sizes and
 * decides whether the timer runs. TextImage draws the image when it is next needed, and again when
 * the colours or the width differ. Step copies it straight to the window, while Draw copies just
 * the part inside the area being painted. offset_ is how far the top of the text lies above the
 * panel's bottom edge.
 */
#include "platform/win32/ui/scrolling_text_panel.h"

#include <algorithm>

#include "common/names.h"
#include "platform/win32/wide_text.h"

namespace ui {

namespace {

constexpr UINT_PTR kStepTimer = 1;

// The raised look: a lighter copy up and left of the text, a darker one down and right.
COLORREF Lighter(COLORREF c)
{
    // Each channel goes half the way to white: 100 becomes 177, and 255 stays.
    return RGB(GetRValue(c) + (255 - GetRValue(c)) / 2, GetGValue(c) + (255 - GetGValue(c)) / 2,
               GetBValue(c) + (255 - GetBValue(c)) / 2);
}

COLORREF Darker(COLORREF c) { return RGB(GetRValue(c) / 3, GetGValue(c) / 3, GetBValue(c) / 3); }

}  // namespace

// The base class makes the window first, so the timer can be given its handle. The class has no
// background brush, as Draw fills the background.
ScrollingTextPanel::ScrollingTextPanel(Form& parent)
    : Control(parent, OwnClass{names::kScrollingTextPanelClass, nullptr}, 0), stepTimer_(Handle(), kStepTimer, kStepMs)
{
    stepTimer_.OnTick = [this] {
        // A tick still waiting in the queue when Stop is called must not move the text.
        if (active_)
            Step();
    };
    Measure();
}

ScrollingTextPanel::~ScrollingTextPanel()
{
    // Done here, before the members are destroyed: the bitmap has to be out of the memory DC
    // before either is deleted.
    Stop();
    ForgetTextImage();
}

void ScrollingTextPanel::SetLines(const std::vector<std::string>& lines)
{
    // offset_ is kept, so a running text goes on from the height it has reached.
    lines_ = lines;
    Measure();
    InvalidateRect(Handle(), nullptr, FALSE);
}

void ScrollingTextPanel::AddLine(const std::string& line)
{
    lines_.push_back(line);
    Measure();
    InvalidateRect(Handle(), nullptr, FALSE);
}

void ScrollingTextPanel::ClearLines() { SetLines({}); }

void ScrollingTextPanel::SetFont(const Font& font)
{
    Control::SetFont(font);
    Measure();
    InvalidateRect(Handle(), nullptr, FALSE);
}

void ScrollingTextPanel::Measure()
{
    // The image's size and content depend on the values measured anew below.
    ForgetTextImage();
    Dc dc(Handle());
    dc.SetFont(GetFont());
    // Two pixels more than the font: room for the raised edges.
    lineHeight_ = dc.TextMetrics().tmHeight + 2;
    // widths_ has one entry for each line, in the same order; TextImage reads both by the same
    // index. The two extra pixels are for the raised edges left and right.
    widths_.clear();
    for (const auto& line : lines_)
        widths_.push_back(dc.TextExtent(line).cx + 2);
    RunTimer(active_ && !lines_.empty());
}

void ScrollingTextPanel::RunTimer(bool run)
{
    // A timer that already runs is left alone, so adding lines does not begin its interval again.
    if (run == stepTimer_.Running())
        return;
    if (run)
        stepTimer_.Start();
    else
        stepTimer_.Stop();
}

void ScrollingTextPanel::Start()
{
    // A second Start does not throw the text back to the bottom edge.
    if (active_)
        return;
    active_ = true;
    offset_ = 0;
    RunTimer(!lines_.empty());
    InvalidateRect(Handle(), nullptr, FALSE);
}

void ScrollingTextPanel::Stop()
{
    if (!active_)
        return;
    active_ = false;
    RunTimer(false);
}

RECT ScrollingTextPanel::TextRect() const
{
    RECT client{};
    GetClientRect(Handle(), &client);
    const int widest = widths_.empty() ? 0 : *std::max_element(widths_.begin(), widths_.end());
    // One pixel more on each side than the text. With a client area of 200 x 100, a widest line of
    // 80, two lines of 15 and offset 30, the result is left 59, top 69, right 141, bottom 101.
    const int left = (client.right - widest) / 2 - 1;
    const int top = client.bottom - offset_;
    return RECT{left, top - 1, left + widest + 2, top + TextHeight() + 1};
}

void ScrollingTextPanel::ForgetTextImage()
{
    // GDI does not delete a bitmap that is selected into a DC, so the DC's own bitmap goes back in
    // first. With no image held this does nothing harmful.
    if (imageDc_ && imageDcBitmap_)
        SelectObject(imageDc_.Get(), imageDcBitmap_);
    imageDcBitmap_ = nullptr;
    image_.Reset();
    imageDc_.Reset();
}

HDC ScrollingTextPanel::TextImage()
{
    const auto fontColor = FontColor();
    const COLORREF ink = fontColor ? *fontColor : GetSysColor(COLOR_BTNTEXT);
    const auto color = Color();
    const COLORREF background = color ? *color : GetSysColor(COLOR_BTNFACE);
    RECT client{};
    GetClientRect(Handle(), &client);
    // Text and font changes drop the image through Measure, so only the colours and the width need
    // comparing here.
    if (imageDc_ && ink == imageInk_ && background == imageBackground_ && client.right == imageWidth_)
        return imageDc_.Get();
    ForgetTextImage();
    const RECT text = TextRect();
    const int width = text.right - text.left;
    // The extra row stays background; in Step it wipes the row that the text has just left.
    const int height = text.bottom - text.top + 1;
    const platform::WindowDc screen(Handle());
    imageDc_.Reset(CreateCompatibleDC(screen.Get()));
    // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible
    // with it would have no colours.
    image_.Reset(CreateCompatibleBitmap(screen.Get(), width, height));
    if (!imageDc_ || !image_) {
        // Frees whichever of the two was made. The callers take null as no image: Draw leaves the
        // background bare and Step asks for a repaint.
        ForgetTextImage();
        return nullptr;
    }
    imageDcBitmap_ = SelectObject(imageDc_.Get(), image_.Get());
    imageInk_ = ink;
    imageBackground_ = background;
    imageWidth_ = client.right;

    HDC dc = imageDc_.Get();
    const platform::OwnedBrush brush(CreateSolidBrush(background));
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, brush.Get());
    const platform::SelectedObject font(dc, GetFont().Handle());
    SetBkMode(dc, TRANSPARENT);
    // Where each line lies in the panel, less where the image lies.
    int top = 1;
    // top starts at 1 because the image begins one row above the first line.
    for (std::size_t i = 0; i < lines_.size(); ++i, top += lineHeight_) {
        const std::wstring line = platform::Wide(lines_[i]);
        const int length = static_cast<int>(line.size());
        // In a panel 200 wide with the image at 59, a line of width 40 starts at 80 + 1 - 59 = 22.
        const int left = (client.right - widths_[i]) / 2 + 1 - text.left;
        // dx shifts a copy both across and down, which makes the raised edge diagonal. The plain
        // ink comes last, so it lies on top of the other two.
        const struct {
            int dx;
            COLORREF color;
        } layers[] = {{-1, Lighter(ink)}, {1, Darker(ink)}, {0, ink}};
        for (const auto& layer : layers) {
            SetTextColor(dc, layer.color);
            TextOutW(dc, left + layer.dx, top + 1 + layer.dx, line.c_str(), length);
        }
    }
    return dc;
}

void ScrollingTextPanel::Step()
{
    RECT client{};
    GetClientRect(Handle(), &client);
    // Without text there is nothing to draw; the offset just runs through the panel's height and
    // begins again.
    if (lines_.empty()) {
        offset_ = offset_ >= client.bottom ? 0 : offset_ + 1;
        return;
    }
    // With a panel 100 high and 30 of text the offset runs from 0 to 130; at 130 the last line has
    // left at the top.
    const bool wraps = offset_ >= client.bottom + TextHeight();
    const RECT before = TextRect();
    offset_ = wraps ? 0 : offset_ + 1;
    const RECT after = TextRect();
    HDC image = TextImage();
    // On a wrap the text jumps from above the panel to below it, so copying at the new place would
    // not clear the old one; WM_PAINT redraws both.
    if (wraps || !image) {
        RECT changed{};
        UnionRect(&changed, &before, &after);
        InvalidateRect(Handle(), &changed, FALSE);
        return;
    }
    // One pixel up: the image with its background row below covers both the rows the text
    // leaves and those it enters.
    const platform::WindowDc dc(Handle());
    BitBlt(dc.Get(), after.left, after.top, after.right - after.left, after.bottom - after.top + 1, image, 0, 0,
           SRCCOPY);
}

void ScrollingTextPanel::Draw(HDC dc, const RECT& area)
{
    const auto background = Color();
    FillRect(dc, &area, background ? ColorBrush() : GetSysColorBrush(COLOR_BTNFACE));
    if (lines_.empty())
        return;
    HDC image = TextImage();
    if (!image)
        return;
    const RECT text = TextRect();
    RECT shown{};
    if (!IntersectRect(&shown, &text, &area))
        return;
    // The source position is taken relative to the text's corner, since the image holds the text
    // rectangle from its own 0, 0.
    BitBlt(dc, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, image, shown.left - text.left,
           shown.top - text.top, SRCCOPY);
}

void ScrollingTextPanel::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    const RECT& area = ps.rcPaint;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width > 0 && height > 0) {
        // Drawn off screen first: the moving text does not flicker.
        const platform::OwnedMemoryDc memory(CreateCompatibleDC(dc));
        const platform::OwnedBitmap bitmap(CreateCompatibleBitmap(dc, width, height));
        const platform::SelectedObject drawing(memory.Get(), bitmap.Get());
        // The bitmap is only as large as the area to paint. The shift lets Draw use client
        // coordinates: with an area at 40, 60 that point lands at 0, 0.
        SetViewportOrgEx(memory.Get(), -area.left, -area.top, nullptr);
        Draw(memory.Get(), area);
        SetViewportOrgEx(memory.Get(), 0, 0, nullptr);
        BitBlt(dc, area.left, area.top, width, height, memory.Get(), 0, 0, SRCCOPY);
    }
    EndPaint(Handle(), &ps);
}

LRESULT ScrollingTextPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: return 1;  // WM_PAINT covers every pixel
    case WM_PAINT: Paint(); return 0;
    case WM_PRINTCLIENT: {
        RECT client{};
        GetClientRect(Handle(), &client);
        Draw(reinterpret_cast<HDC>(wParam), client);
        return 0;
    }
    case WM_TIMER: stepTimer_.HandleMessage(message, wParam, lParam); return 0;
    // The image was centred for the old width. The message still goes on to Control.
    case WM_SIZE: ForgetTextImage(); break;
    }
    return Control::HandleMessage(message, wParam, lParam);
}

}  // namespace ui
