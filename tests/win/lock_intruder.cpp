// Another program doing to the lock screen what a lock must survive:
//     lock_intruder <window handle, decimal> close|syscommand|hide|minimize|restore|bottom
//     lock_intruder <window handle, decimal> guess <count> <password>...
// guess puts each password in turn in the lock screen's edit field and clicks "UnLock", the
// list over and over until count clicks are made: a guessing program at full speed.
// Exit code 0 once the calls were made, 2 for bad arguments.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Controls {
    HWND edit = nullptr;
    HWND unlock = nullptr;
};

BOOL CALLBACK FindControls(HWND child, LPARAM found)
{
    auto* controls = reinterpret_cast<Controls*>(found);
    char cls[64] = {};
    char text[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    GetWindowTextA(child, text, sizeof text);
    if (!controls->edit && lstrcmpiA(cls, "Edit") == 0)
        controls->edit = child;
    if (lstrcmpiA(cls, "Button") == 0 && lstrcmpA(text, "UnLock") == 0)
        controls->unlock = child;
    return TRUE;
}

int Guess(HWND window, int argc, char** argv)
{
    Controls controls;
    EnumChildWindows(window, FindControls, reinterpret_cast<LPARAM>(&controls));
    const long count = std::strtol(argv[3], nullptr, 10);
    if (!controls.edit || !controls.unlock || count <= 0 || argc < 5)
        return 2;
    for (long i = 0; i < count; ++i) {
        SendMessageA(controls.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4 + i % (argc - 4)]));
        SendMessageA(controls.unlock, BM_CLICK, 0, 0);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::string(argv[2]) == "guess") {
        HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[1], nullptr, 10)));
        return IsWindow(window) ? Guess(window, argc, argv) : 2;
    }
    if (argc != 3)
        return 2;
    HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[1], nullptr, 10)));
    if (!IsWindow(window))
        return 2;
    const std::string action = argv[2];
    if (action == "close")
        PostMessageA(window, WM_CLOSE, 0, 0);
    else if (action == "syscommand")
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    else if (action == "hide")
        ShowWindow(window, SW_HIDE);
    else if (action == "minimize")
        ShowWindow(window, SW_MINIMIZE);
    else if (action == "restore")
        ShowWindow(window, SW_RESTORE);
    else if (action == "bottom")
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    else
        return 2;
    return 0;
}
