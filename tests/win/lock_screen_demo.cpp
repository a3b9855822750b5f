// Holds a lock for a while, for a look at the lock screen (and the screenshot in docs/):
//     lock_screen_demo [seconds]
// After the given time (default 20 s) it types the demo password and presses Enter.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/names.h"
#include "lock/lock_driver.h"
#include "lock/lock_screen.h"
#include "lock/lock_state.h"
#include "lock/padlock_picture.h"

namespace {

const char kPassword[] = "demo";

void CALLBACK TypePassword(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    HWND lock = FindWindowA(names::kLockScreenClass, nullptr);
    auto* form = dynamic_cast<lock::LockScreen*>(ui::Window::FromHandle(lock));
    if (!form)
        return;
    for (const char* c = kPassword; *c; ++c)
        PostMessageA(form->passwordEdit->Handle(), WM_CHAR, static_cast<unsigned char>(*c), 1);
    PostMessageA(form->passwordEdit->Handle(), WM_KEYDOWN, VK_RETURN, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    ui::App().SetTitle("Vardex");
    lock::LockState state;
    state.programDir = "C:\\Vardex\\";
    const ui::Bitmap picture = lock::PadlockPicture();
    lock::LockRequest request;
    request.picture = &picture;
    request.profileName = "alice";
    request.password = kPassword;
    request.scrollLines = {"This computer is locked.",
                           "",
                           "Only the right password unlocks it.",
                           "Every attempt is written to the access log.",
                           "",
                           "Vardex"};
    request.timeOut = 15;
    request.powerMode = 0;
    request.writeLog = [](const std::string& line) { std::printf("log: %s\n", line.c_str()); };
    SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, TypePassword);
    lock::RunLockScreen(request, state);
    return 0;
}
