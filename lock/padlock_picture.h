// The program's own picture: a padlock drawn in code, for the main window and the lock screen,
// and the same padlock as the program's icon.
#pragma once

#include <windows.h>

#include "platform/win32/handles.h"
#include "platform/win32/ui/image.h"

namespace lock {

// A closed padlock on black, 150 x 100 pixels.
ui::Bitmap PadlockPicture();

// The padlock alone, size x size pixels, transparent around it, edges smoothed; none for a
// size below 1.
platform::OwnedIcon PadlockIcon(int size);

}  // namespace lock
