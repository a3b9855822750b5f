// Ends the run with a shutdown of Windows: the program entry shuts down once the main
// message loop is over.
#pragma once

#include "platform/win32/ui/application.h"

namespace lock {

// Asks for the shutdown at the end of the run, handles what is pending, then closes the main
// form, which terminates the application (a running lock ends, the desktop left hidden, on its
// next pass).
void RequestShutdown(ui::Application& application = ui::App());

}  // namespace lock
