// The reading and writing both file systems do once a file is open; errors as FileError.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// The last error as a FileError code: a full disk is the one code callers tell apart.
int LastFileErrorCode();

// The rest of the open file.
std::string ReadToEnd(HANDLE file, const std::string& path);

// All of text, or FileError.
void WriteOut(HANDLE file, const std::string& text, const std::string& path);

}  // namespace platform
