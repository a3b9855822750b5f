// SSVardex.scr: the screen saver that asks a running vardex.exe to lock the PC. It has no window
// of its own and ends at once, with exit code 0 whatever happened.
#include <windows.h>

#include "platform/win32/wide_text.h"
#include "saver/saver_rules.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    try {
        const saver::Actions actions =
            saver::Decide(saver::FirstArgument(platform::Narrow(GetCommandLineW())),
                          [](const std::string& name, unsigned long access) {
                              // Never closed: the handles go with the process, so a mutex found stays found.
                              return OpenMutexW(access, FALSE, platform::Wide(name).c_str()) != nullptr;
                          });
        if (actions.broadcast) {
            const UINT message = RegisterWindowMessageW(platform::Wide(actions.broadcast->messageName).c_str());
            // Notify, not send: a busy receiver must not keep the screen saver alive.
            if (message != 0)
                SendNotifyMessageW(HWND_BROADCAST, message, actions.broadcast->wParam, actions.broadcast->lParam);
        }
        if (actions.box)
            MessageBoxW(nullptr, platform::Wide(actions.box->text).c_str(),
                        platform::Wide(actions.box->caption).c_str(), actions.box->flags);
    } catch (...) {
        // Windows does not read a screen saver's exit code; 0 on every path all the same.
    }
    return 0;
}
