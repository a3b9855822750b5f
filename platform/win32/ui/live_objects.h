// A count of what the toolkit holds from the system: Wine reports no GDI or USER object
// counts (GetGuiResources is 0), so leak checks read this. Windows are counted by the window
// objects, everything else by the handle guards that hold it.
#pragma once

namespace ui {

struct LiveObjectCounts {
    long windows = 0;  // Window and Control objects with a window handle
    long fonts = 0;
    long brushes = 0;
    long bitmaps = 0;
    long pens = 0;
    long icons = 0;
    long deviceContexts = 0;  // memory DCs and windows' DCs not yet given back
    long kernelHandles = 0;   // mutexes, files, tokens
    long hooks = 0;           // windows hooks and WinEvent hooks
    long imageLists = 0;
    long menus = 0;  // menu bars and pop-up menus; a sub-menu goes with its parent

    bool operator==(const LiveObjectCounts& o) const
    {
        return windows == o.windows && fonts == o.fonts && brushes == o.brushes && bitmaps == o.bitmaps &&
               pens == o.pens && icons == o.icons && deviceContexts == o.deviceContexts &&
               kernelHandles == o.kernelHandles && hooks == o.hooks && imageLists == o.imageLists && menus == o.menus;
    }
    bool operator!=(const LiveObjectCounts& o) const { return !(*this == o); }
};

LiveObjectCounts LiveObjects();

namespace live {

// One window of ours made (+1) or destroyed (-1).
void CountWindow(int change);

}  // namespace live

}  // namespace ui
