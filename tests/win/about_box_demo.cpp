// Holds the About box open for a while, for a look at it (and the screenshot in docs/):
//     about_box_demo [seconds]
// Prints the box's place on the screen, then presses its OK button after the given time
// (default 20 s).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "dialogs/about_box.h"
#include "lock/padlock_picture.h"
#include "platform/win32/ui/application.h"

namespace {

void CALLBACK Report(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    HWND box = FindWindowA(nullptr, "About");
    RECT r{};
    GetWindowRect(box, &r);
    std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left, r.bottom - r.top, r.left, r.top);
    std::fflush(stdout);
}

void CALLBACK PressOk(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    PostMessageA(FindWindowA(nullptr, "About"), WM_COMMAND, IDOK, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    ui::App().SetTitle("Vardex");
    // The program's own icon, as vardex.exe carries it.
    const platform::OwnedIcon icon = lock::PadlockIcon(GetSystemMetrics(SM_CXICON));
    ui::App().SetIcon(icon.Get());
    SetTimer(nullptr, 0, 500, Report);
    SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, PressOk);
    dialogs::ShowAboutBox();
    return 0;
}
