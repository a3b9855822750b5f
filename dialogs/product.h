// What the program says about itself: the About box, the lock screen and the web actions of
// the main window read these. The addresses are reserved example names, never a real one.
#pragma once

#include "vardex_version.h"

namespace dialogs {

inline constexpr char kVersionText[] = "Version " VARDEX_VERSION_TEXT;
inline constexpr char kReleaseDate[] = "December 16, 2026";
inline constexpr char kAuthor[] = "The Vardex Team";
inline constexpr char kHomePage[] = "https://vardex.example.com/";
inline constexpr char kProductsPage[] = "https://vardex.example.com/products/";
inline constexpr char kSupportMail[] = "support@vardex.example.com";

}  // namespace dialogs
