// The standard streams of vardex.exe, a GUI-subsystem program, when a script runs a command of
// it: the handles the caller redirected, inherited as they are, else the console of the
// process that started it.
#pragma once

#include <string>

#include "platform/win32/handles.h"

namespace platform {

class ScriptConsole {
public:
    ScriptConsole();

    // UTF-8 text: wide characters to a console, the bytes themselves to a file or a pipe.
    void Out(const std::string& text);
    void Err(const std::string& text);
    // The prompt on the error stream, then one line of input. A console echoes nothing while
    // it is typed; redirected input is read as it comes. False at the end of the input or
    // without any.
    bool ReadHidden(const std::string& prompt, std::string& line);

private:
    OwnedHandle conout_;
    OwnedHandle conin_;
    HANDLE out_ = nullptr;
    HANDLE err_ = nullptr;
    HANDLE in_ = nullptr;
};

}  // namespace platform
