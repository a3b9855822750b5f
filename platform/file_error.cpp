/*
 * Turns numeric I/O error codes into wording and builds FileError's message from that wording and
 * the file name.
 */
#include "platform/files.h"

namespace platform {

std::string IoErrorText(int code)
{
    switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 32: return "File is in use by another process";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    default: return "I/O error " + std::to_string(code);
    }
}

// Code 2 for a.ini gives the message: File not found: "a.ini". Text() holds the wording without
// the name.
FileError::FileError(int code, const std::string& fileName)
    : std::runtime_error(IoErrorText(code) + ": \"" + fileName + "\""),
      code_(code),
      text_(IoErrorText(code)),
      fileName_(fileName)
{
}

}  // namespace platform
