// The program's own picture: a padlock drawn in code, for the main window and the lock screen.
#pragma once

#include "platform/win32/ui/image.h"

namespace lock {

// A closed padlock on black, 150 x 100 pixels.
ui::Bitmap PadlockPicture();

}  // namespace lock
