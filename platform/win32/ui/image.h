// A picture and the control that shows it.
#pragma once

#include <windows.h>

#include "platform/win32/handles.h"
#include "platform/win32/ui/controls.h"

namespace ui {

// A bitmap owned by this object. Copies are copies of the pixels.
class Bitmap {
public:
    Bitmap() = default;
    // Takes ownership of the handle.
    explicit Bitmap(HBITMAP handle);
    // A blank picture compatible with the screen.
    Bitmap(int width, int height);
    ~Bitmap();
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;

    HBITMAP Handle() const { return handle_.Get(); }
    bool Empty() const { return !handle_; }
    SIZE Size() const;

private:
    platform::OwnedBitmap handle_;
};

// Shows a copy of a picture, stretched to fill the control; the control's colour (Color())
// where there is none.
class Image : public Control {
public:
    explicit Image(Form& parent);

    void SetPicture(const Bitmap& picture);
    const Bitmap& Picture() const { return picture_; }

private:
    void DrawItem(const DRAWITEMSTRUCT& item) override;

    Bitmap picture_;
};

}  // namespace ui
