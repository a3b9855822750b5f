/*
 * Scrolls centred, raised lines upwards and draws the text anew for each paint. Start sets a
 * window timer; a tick moves offset_ by one pixel and invalidates the rows covered before and
 * after the move. WM_PAINT then draws the lines that touch the invalid area into a bitmap and
 * copies it to the window. Measure must run after each change of lines or font, because painting
 * relies on widths_ having one entry per line.
 */
#include "platform/win32/ui/secret_panel.h"

#include <algorithm>

namespace ui {

namespace {

const char kPanelClass[] = "VardexSecretPanel";
constexpr UINT_PTR kStepTimer = 1;

// The raised look: a lighter copy up and left of the text, a darker one down and right.
COLORREF Lighter(COLORREF c)
{
    // Half the way to white for each channel: 0 becomes 127 and 200 becomes 227.
    return RGB(GetRValue(c) + (255 - GetRValue(c)) / 2, GetGValue(c) + (255 - GetGValue(c)) / 2,
               GetBValue(c) + (255 - GetBValue(c)) / 2);
}

// A third of each channel: 200 becomes 66, while black stays black, so with black ink only the
// lighter edge stands out.
COLORREF Darker(COLORREF c) { return RGB(GetRValue(c) / 3, GetGValue(c) / 3, GetBValue(c) / 3); }

}  // namespace

SecretPanel::SecretPanel(Form& parent) : Control(parent, OwnClass{kPanelClass, nullptr}, 0) { Measure(); }

// Ends the timer while the base class still has the window's handle.
SecretPanel::~SecretPanel() { Stop(); }

void SecretPanel::SetLines(const std::vector<std::string>& lines)
{
    // The scroll position is not reset; the new lines appear at the height reached so far.
    lines_ = lines;
    Measure();
    InvalidateRect(Handle(), nullptr, FALSE);
}

void SecretPanel::AddLine(const std::string& line)
{
    lines_.push_back(line);
    Measure();
    InvalidateRect(Handle(), nullptr, FALSE);
}

void SecretPanel::ClearLines() { SetLines({}); }

void SecretPanel::SetFont(const Font& font)
{
    Control::SetFont(font);
    Measure();
    InvalidateRect(Handle(), nullptr, FALSE);
}

void SecretPanel::Measure()
{
    Canvas canvas(Handle());
    canvas.SetFont(GetFont());
    // Two pixels more than the font: room for the raised edges.
    lineHeight_ = canvas.TextMetrics().tmHeight + 2;
    widths_.clear();
    for (const auto& line : lines_)
        widths_.push_back(canvas.TextExtent(line).cx + 2);
}

void SecretPanel::Start()
{
    // Calling it again while running leaves both the position and the timer as they are.
    if (active_)
        return;
    active_ = true;
    offset_ = 0;
    SetTimer(Handle(), kStepTimer, kStepMs, nullptr);
    InvalidateRect(Handle(), nullptr, FALSE);
}

void SecretPanel::Stop()
{
    if (!active_)
        return;
    active_ = false;
    // A tick already posted can still arrive after this, which is why WM_TIMER checks active_ too.
    KillTimer(Handle(), kStepTimer);
}

RECT SecretPanel::TextRect() const
{
    RECT client{};
    GetClientRect(Handle(), &client);
    const int widest = widths_.empty() ? 0 : *std::max_element(widths_.begin(), widths_.end());
    const int left = (client.right - widest) / 2 - 1;
    const int top = client.bottom - offset_;
    // The rectangle is one pixel larger on each side than the block of text, so edge pixels are
    // repainted with it.
    return RECT{left, top - 1, left + widest + 2, top + TextHeight() + 1};
}

void SecretPanel::Step()
{
    RECT client{};
    GetClientRect(Handle(), &client);
    // Only the rows the text leaves and enters change.
    RECT before = TextRect();
    // In a panel 50 high with three lines of 16 the text is gone at 50 + 48 = 98, and the next
    // step returns to 0. Without lines the turn comes at 50.
    offset_ = offset_ >= client.bottom + TextHeight() ? 0 : offset_ + 1;
    RECT after = TextRect();
    RECT changed{};
    // Both places are needed: repainting only the new one would leave the old bottom row behind as
    // a trail.
    UnionRect(&changed, &before, &after);
    InvalidateRect(Handle(), &changed, FALSE);
}

void SecretPanel::Draw(HDC dc, const RECT& area) const
{
    const auto background = Color();
    FillRect(dc, &area, background ? ColorBrush() : GetSysColorBrush(COLOR_BTNFACE));
    RECT client{};
    GetClientRect(Handle(), &client);
    const auto fontColor = FontColor();
    const COLORREF ink = fontColor ? *fontColor : GetSysColor(COLOR_BTNTEXT);
    const platform::SelectedObject font(dc, GetFont().Handle());
    SetBkMode(dc, TRANSPARENT);
    int top = client.bottom - offset_;
    for (std::size_t i = 0; i < lines_.size(); ++i, top += lineHeight_) {
        // Lines wholly outside the area are skipped, though top still advances. The raised copies
        // stay within lineHeight_, so no skipped line has pixels in the area.
        if (top + lineHeight_ <= area.top || top >= area.bottom)
            continue;
        const std::string& line = lines_[i];
        const int length = static_cast<int>(line.size());
        // The measured width includes one pixel on each side; the 1 leaves the left one to the
        // lighter copy.
        const int left = (client.right - widths_[i]) / 2 + 1;
        const struct {
            int dx;
            COLORREF color;
        } layers[] = {{-1, Lighter(ink)}, {1, Darker(ink)}, {0, ink}};
        // The order matters: the ink is drawn last and covers the middle of both shifted copies.
        for (const auto& layer : layers) {
            SetTextColor(dc, layer.color);
            TextOutA(dc, left + layer.dx, top + 1 + layer.dx, line.c_str(), length);
        }
    }
}

void SecretPanel::Paint()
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
        const platform::SelectedObject canvas(memory.Get(), bitmap.Get());
        // Draw works in client coordinates while the bitmap holds only the invalid area, so the
        // origin is moved by the area's corner.
        SetViewportOrgEx(memory.Get(), -area.left, -area.top, nullptr);
        Draw(memory.Get(), area);
        // Back to 0, 0, because BitBlt's source position is read through the same origin and must
        // mean the bitmap's corner.
        SetViewportOrgEx(memory.Get(), 0, 0, nullptr);
        BitBlt(dc, area.left, area.top, width, height, memory.Get(), 0, 0, SRCCOPY);
    }
    // Runs for an empty area too: a BeginPaint has to be matched by an EndPaint.
    EndPaint(Handle(), &ps);
}

LRESULT SecretPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_PAINT:
        Paint();
        return 0;
    case WM_PRINTCLIENT: {
        RECT client{};
        GetClientRect(Handle(), &client);
        // Draws into the caller's DC, with the whole client area since there is no invalid one to
        // go by.
        Draw(reinterpret_cast<HDC>(wParam), client);
        return 0;
    }
    case WM_TIMER:
        // Only the panel's own timer moves the text, and only between Start and Stop; other ticks
        // are dropped.
        if (wParam == kStepTimer && active_)
            Step();
        return 0;
    }
    return Control::HandleMessage(message, wParam, lParam);
}

}  // namespace ui
