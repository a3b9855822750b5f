#include "lock/request_shutdown.h"

#include "platform/win32/ui/form.h"

namespace lock {

void RequestShutdown(ui::Application& application)
{
    application.RequestShutdownAtEnd();
    application.ProcessMessages();
    if (ui::Form* main = application.MainForm())
        main->Close();
}

}  // namespace lock
