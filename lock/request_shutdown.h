// Ends the run with a shutdown of Windows: the program entry shuts down once the main
// message loop is over.
#pragma once

#include "platform/win32/ui/application.h"

namespace lock {

// Sets the end-of-run code to 1, handles what is pending, then closes the main form, which
// terminates the application (a running lock ends with result 2 on its next pass).
void RequestShutdown(ui::Application& application = ui::App());

}  // namespace lock
