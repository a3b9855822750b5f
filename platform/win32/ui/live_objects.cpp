#include "platform/win32/ui/live_objects.h"

#include <atomic>

namespace ui {

namespace {

// Atomic, although the UI runs on one thread: a font or bitmap may end on another.
std::atomic<long> counts[4];

}  // namespace

LiveObjectCounts LiveObjects()
{
    LiveObjectCounts c;
    c.windows = counts[static_cast<int>(live::Kind::Window)].load();
    c.fonts = counts[static_cast<int>(live::Kind::Font)].load();
    c.brushes = counts[static_cast<int>(live::Kind::Brush)].load();
    c.bitmaps = counts[static_cast<int>(live::Kind::Bitmap)].load();
    return c;
}

void live::Count(Kind kind, int change) { counts[static_cast<int>(kind)] += change; }

}  // namespace ui
