// A count of what the toolkit holds from the system, kept by the objects themselves: Wine
// reports no GDI or USER object counts (GetGuiResources is 0), so leak checks read this.
#pragma once

namespace ui {

struct LiveObjectCounts {
    long windows = 0;  // Window and Control objects with a window handle
    long fonts = 0;    // Font
    long brushes = 0;  // brushes the toolkit made and keeps (control colours)
    long bitmaps = 0;  // Bitmap

    bool operator==(const LiveObjectCounts& o) const
    {
        return windows == o.windows && fonts == o.fonts && brushes == o.brushes && bitmaps == o.bitmaps;
    }
    bool operator!=(const LiveObjectCounts& o) const { return !(*this == o); }
};

LiveObjectCounts LiveObjects();

namespace live {

enum class Kind { Window, Font, Brush, Bitmap };
// One object of the kind made (+1) or given back (-1).
void Count(Kind kind, int change);

}  // namespace live

}  // namespace ui
