// The files a LocalSystem service writes in a folder others may have touched: never through a
// link. A path that is a junction, a symbolic link or another reparse point is refused, so that
// nobody can point the service's writes at a file of their choosing.
#pragma once

#include "platform/files.h"

namespace platform {

// FileError with this code for a path that is a link.
constexpr int kLinkRefused = 1920;  // ERROR_CANT_ACCESS_FILE

// Reads and writes open the path itself (FILE_FLAG_OPEN_REPARSE_POINT) and go on only when it
// is no reparse point; a copy reads its source and writes its target that way.
FileSystem& LinklessFiles();

}  // namespace platform
