// The shutdown the lock screen's "Shut Down" button and the end of the working hours ask for:
// Windows is shut down with force while whatever lock runs still holds.
#pragma once

#include "platform/win32/ui/application.h"

namespace lock {

// What the end of the working hours ends: Windows, or only this session while other accounts
// are logged on.
enum class Ending { Windows, Session };

// Shuts Windows down now (ExitWindowsEx with EWX_SHUTDOWN | EWX_FORCE), or logs the session
// off (EWX_LOGOFF | EWX_FORCE). When Windows
// accepted, a running lock ends with the desktop left hidden and the application quits;
// when it refused, nothing ends: a running lock stays and says that the shutdown failed.
// Returns whether Windows accepted.
bool RequestShutdown(ui::Application& application = ui::App(), Ending ending = Ending::Windows);

}  // namespace lock
