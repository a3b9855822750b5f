// Holds the configuration window open on one of its pages, for a look at it (and the
// screenshots in docs/):
//     config_window_demo [page [seconds]]
// page 0 General, 1 ScrollText, 2 LogFile, 3 Admin (default 3), seconds default 20. Prints the
// window's place on the screen once it shows. Runs with the default settings beside it.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

#include "config/config_window.h"
#include "platform/win32/ui/application.h"

int main(int argc, char** argv)
{
    const int page = argc > 1 ? std::atoi(argv[1]) : 3;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    ui::Application& application = ui::App();
    application.SetTitle("Vardex");
    config::ConfigWindow window(application, RegisterWindowMessageA("Vdxms01"));
    ShowWindow(window.Handle(), SW_SHOWNORMAL);

    // As a click on the tab would.
    HWND tabs = FindWindowExA(window.Handle(), nullptr, WC_TABCONTROLA, nullptr);
    SendMessageA(tabs, TCM_SETCURSEL, page, 0);
    NMHDR changed{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(window.Handle(), WM_NOTIFY, changed.idFrom, reinterpret_cast<LPARAM>(&changed));

    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    bool reported = false;
    while (GetTickCount64() < until) {
        application.PumpMessages();
        if (!reported) {
            RECT r{};
            GetWindowRect(window.Handle(), &r);
            std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
            std::fflush(stdout);
            reported = true;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    ShowWindow(window.Handle(), SW_HIDE);
    return 0;
}
