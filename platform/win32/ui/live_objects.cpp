/*
 * Reports how many windows and system handles are alive, from a window counter kept here and the
 * per-kind counts of the handle wrappers.
 */
#include "platform/win32/ui/live_objects.h"

#include <atomic>

#include "platform/win32/handles.h"

namespace ui {

namespace {

std::atomic<long> windows;

}  // namespace

LiveObjectCounts LiveObjects()
{
    using platform::HandleKind;
    using platform::LiveHandles;
    LiveObjectCounts c;
    // The counts are read one after another, not as one atomic snapshot.
    c.windows = windows.load();
    c.fonts = LiveHandles(HandleKind::Font);
    c.brushes = LiveHandles(HandleKind::Brush);
    c.bitmaps = LiveHandles(HandleKind::Bitmap);
    c.pens = LiveHandles(HandleKind::Pen);
    c.icons = LiveHandles(HandleKind::Icon);
    c.deviceContexts = LiveHandles(HandleKind::MemoryDc) + LiveHandles(HandleKind::WindowDc);
    c.kernelHandles = LiveHandles(HandleKind::Kernel);
    c.hooks = LiveHandles(HandleKind::Hook) + LiveHandles(HandleKind::WinEventHook);
    c.imageLists = LiveHandles(HandleKind::ImageList);
    c.menus = LiveHandles(HandleKind::Menu);
    return c;
}

// A negative change counts windows down; the atomic counter allows calls from several threads.
void live::CountWindow(int change) { windows += change; }

}  // namespace ui
