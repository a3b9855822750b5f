// Fonts, and a device context to measure text in.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/win32/handles.h"

namespace ui {

// A GDI font owned by this object.
class Font {
public:
    // Height from the point size at the screen's vertical resolution.
    Font(const std::string& face, int pointSize, int weight = FW_NORMAL);
    explicit Font(const LOGFONTW& logFont);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    HFONT Handle() const { return handle_.Get(); }
    // The typeface name, as the system chose it.
    std::string Face() const;

    // The form font: the system's message-box font (Tahoma 8 on XP and under Wine,
    // Segoe UI 9 from Vista on); MS Shell Dlg 8 if the system cannot say.
    static const Font& FormDefault();

private:
    platform::OwnedFont handle_;
};

// The pixel height (negative: character height) of a font of this point size on the screen.
int PointsToHeight(int pointSize);

// A window's device context with a font selected into it; both given back when it ends.
class Dc {
public:
    explicit Dc(HWND window);
    ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    HDC Handle() const { return dc_.Get(); }
    void SetFont(const Font& font);
    SIZE TextExtent(const std::string& text) const;
    TEXTMETRICW TextMetrics() const;

private:
    platform::WindowDc dc_;
    std::optional<platform::SelectedObject> font_;
};

}  // namespace ui
