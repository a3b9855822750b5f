// The smallest resident Windows program to hold vardex.exe's memory against: one window of
// its own class, shown, and a message loop, under the same Wine. Ends by itself. With
// --common-controls it loads comctl32.dll first, as every program with common controls or
// (under a manifest asking for them) themed buttons does, vardex.exe among them.
//
//     bench_one_window [SECONDS] [--common-controls]      (default 30)
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--common-controls") == 0) {
            if (!LoadLibraryA("comctl32.dll"))
                return 1;
        } else {
            seconds = std::atoi(argv[i]);
        }
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "BenchOneWindow";
    if (!RegisterClassA(&wc))
        return 1;
    HWND window = CreateWindowExA(0, wc.lpszClassName, "One window", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    SetTimer(window, 1, static_cast<UINT>(seconds > 0 ? seconds : 30) * 1000u, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
