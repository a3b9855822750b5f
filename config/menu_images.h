// The 16 x 16 pictures of the configuration window's menus, toolbar and tray menu, drawn in
// code. Their indexes are the ones the actions name.
#pragma once

#include <windows.h>

#include "platform/win32/ui/actions.h"
#include "platform/win32/ui/image.h"

namespace config {

enum MenuImage {
    kImageCancelSettings = 0,
    kImageSaveSettings = 1,
    kImageExit = 2,
    kImageHomePage = 3,
    kImageOtherProducts = 4,
    kImageSpare = 5,
    kImageEMail = 6,
    kImageHelpContents = 7,
    kImageHelp = 8,
    kImageAbout = 9,
    kImageLock = 10,
    kImageLockStandBy = 11,
    kImageConfigure = 12,
    kImageHide = 13,
};
constexpr int kMenuImageCount = 14;
constexpr int kMenuImageSize = 16;

// Where a picture shows what is behind it.
constexpr COLORREF kMenuImageMask = RGB(255, 0, 255);

// One picture, kMenuImageSize square, kMenuImageMask where it is transparent.
ui::Bitmap MenuPicture(MenuImage index);

// Adds all pictures in index order; in an empty list they get the indexes above.
void AddMenuImages(ui::ImageList& list);

}  // namespace config
