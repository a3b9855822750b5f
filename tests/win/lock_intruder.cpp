// Another program doing to the lock screen what a lock must survive:
//     lock_intruder <window handle, decimal> close|syscommand|hide|minimize|restore|bottom
// Exit code 0 once the call was made, 2 for bad arguments.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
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
