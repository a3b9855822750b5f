// A panel framed by an outer and an inner bevel, and an icon that lies inside a panel.
#pragma once

#include <windows.h>

#include "platform/win32/ui/controls.h"

namespace ui {

enum class Bevel { None, Raised, Lowered };

// Each bevel is one pixel wide; the outer one runs along the edge, the inner one inside it.
class Panel : public Control {
public:
    explicit Panel(Form& parent);

    void SetBevels(Bevel inner, Bevel outer);
    Bevel BevelInner() const { return inner_; }
    Bevel BevelOuter() const { return outer_; }

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Draw(HDC dc) const;

    Bevel inner_ = Bevel::None;
    Bevel outer_ = Bevel::Raised;
};

// Shows an icon at its own size. It is a child window of its panel: positions are in the
// panel's client coordinates, and the panel clips what does not fit.
class IconImage : public Control {
public:
    IconImage(Form& parent, Panel& panel);
    ~IconImage() override;

    // Shows a copy of the icon and takes its size.
    void SetIcon(HICON icon);
    // The icon's own size; 0 x 0 without one.
    SIZE IconSize() const;

private:
    platform::OwnedIcon icon_;
};

}  // namespace ui
