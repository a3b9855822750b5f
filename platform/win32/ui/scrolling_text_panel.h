// The scrolling-text panel: its lines move up through the panel, each centred, and start
// again from the first after the last has gone; the text is drawn raised. One step of one
// pixel every kStepMs while it runs and has text; the text is drawn once into a bitmap, and
// a step copies only the rows it covers.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/ui/controls.h"
#include "platform/win32/ui/timer.h"

namespace ui {

class ScrollingTextPanel : public Control {
public:
    static constexpr UINT kStepMs = 30;

    explicit ScrollingTextPanel(Form& parent);
    ~ScrollingTextPanel() override;

    const std::vector<std::string>& Lines() const { return lines_; }
    void SetLines(const std::vector<std::string>& lines);
    void AddLine(const std::string& line);
    void ClearLines();
    void SetFont(const Font& font) override;

    // Start begins from the bottom edge; Stop keeps the text where it is. Without text the
    // timer waits until lines come.
    void Start();
    void Stop();
    bool Active() const { return active_; }

    // One step, as the timer makes it.
    void Step();
    // How far the text has come up from the bottom edge, in pixels: 0 at the start, and
    // back to 0 once the last line has left at the top.
    int Offset() const { return offset_; }
    // The height of one line and of all of them.
    int LineHeight() const { return lineHeight_; }
    int TextHeight() const { return lineHeight_ * static_cast<int>(lines_.size()); }

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Measure();
    // The rows the text covers at this offset, in client coordinates.
    RECT TextRect() const;
    void Draw(HDC dc, const RECT& area);
    void Paint();
    // The text as drawn, TextRect's size and a row of background below it; made anew when
    // the text, its font, its colours or the panel's width changed.
    HDC TextImage();
    void ForgetTextImage();
    void RunTimer(bool run);

    std::vector<std::string> lines_;
    std::vector<int> widths_;
    int lineHeight_ = 0;
    int offset_ = 0;
    bool active_ = false;
    Timer stepTimer_;
    platform::OwnedMemoryDc imageDc_;
    platform::OwnedBitmap image_;
    HGDIOBJ imageDcBitmap_ = nullptr;  // the memory DC's own, selected back before it goes
    COLORREF imageInk_ = 0;
    COLORREF imageBackground_ = 0;
    int imageWidth_ = 0;
};

}  // namespace ui
