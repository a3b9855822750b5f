/*
 * Asks Windows first; only when it accepts does the running lock end, and after it the
 * application. A refusal is shown.
 */
#include "lock/request_shutdown.h"

#include <windows.h>

#include "lock/lock_driver.h"
#include "lock/system_controls.h"

namespace lock {

bool RequestShutdown(ui::Application& application, Ending ending)
{
    if (!ShutdownWindows((ending == Ending::Session ? EWX_LOGOFF : EWX_SHUTDOWN) | EWX_FORCE)) {
        ShowShutdownFailed();
        return false;
    }
    EndRunningLock();
    application.Quit();
    return true;
}

}  // namespace lock
