// Owners of the system's handles: each gives its object back the way its kind must go
// (CloseHandle, DeleteObject, DestroyIcon, DeleteDC, UnhookWindowsHookEx, UnhookWinEvent,
// ImageList_Destroy, DestroyMenu, ReleaseDC, the old object selected back) on every path out. Move-only, as unique_ptr; they count what they hold, because Wine
// reports no GDI, USER or handle counts and leak checks read this tally instead.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <utility>

namespace platform {

enum class HandleKind {
    Kernel,
    Brush,
    Pen,
    Font,
    Bitmap,
    Icon,
    MemoryDc,
    WindowDc,
    Hook,
    WinEventHook,
    ImageList,
    Menu,
};
constexpr int kHandleKinds = 12;

// How many objects of the kind the guards of this process hold now.
long LiveHandles(HandleKind kind);

namespace handles {

// One object of the kind taken (+1) or given back (-1).
void Count(HandleKind kind, int change);

// How each kind is told empty and given back.
struct KernelTraits {
    using Handle = HANDLE;
    static constexpr HandleKind kKind = HandleKind::Kernel;
    // Creating a file fails with INVALID_HANDLE_VALUE, most other calls with null.
    static bool Valid(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { CloseHandle(h); }
};

template <class H, HandleKind kind>
struct GdiTraits {
    using Handle = H;
    static constexpr HandleKind kKind = kind;
    static bool Valid(H h) { return h != nullptr; }
    static void Close(H h) { DeleteObject(h); }
};

struct IconTraits {
    using Handle = HICON;
    static constexpr HandleKind kKind = HandleKind::Icon;
    static bool Valid(HICON h) { return h != nullptr; }
    static void Close(HICON h) { DestroyIcon(h); }
};

struct MemoryDcTraits {
    using Handle = HDC;
    static constexpr HandleKind kKind = HandleKind::MemoryDc;
    static bool Valid(HDC h) { return h != nullptr; }
    static void Close(HDC h) { DeleteDC(h); }
};

struct HookTraits {
    using Handle = HHOOK;
    static constexpr HandleKind kKind = HandleKind::Hook;
    static bool Valid(HHOOK h) { return h != nullptr; }
    static void Close(HHOOK h) { UnhookWindowsHookEx(h); }
};

struct WinEventHookTraits {
    using Handle = HWINEVENTHOOK;
    static constexpr HandleKind kKind = HandleKind::WinEventHook;
    static bool Valid(HWINEVENTHOOK h) { return h != nullptr; }
    static void Close(HWINEVENTHOOK h) { UnhookWinEvent(h); }
};

// The image list's bitmaps go with it; the caller links comctl32.
struct ImageListTraits {
    using Handle = HIMAGELIST;
    static constexpr HandleKind kKind = HandleKind::ImageList;
    static bool Valid(HIMAGELIST h) { return h != nullptr; }
    static void Close(HIMAGELIST h) { ImageList_Destroy(h); }
};

// DestroyMenu takes the menu's sub-menus with it.
struct MenuTraits {
    using Handle = HMENU;
    static constexpr HandleKind kKind = HandleKind::Menu;
    static bool Valid(HMENU h) { return h != nullptr; }
    static void Close(HMENU h) { DestroyMenu(h); }
};

}  // namespace handles

// Holds one handle and gives it back when it ends or is reset.
template <class Traits>
class Owned {
public:
    using Handle = typename Traits::Handle;

    Owned() noexcept = default;
    // Takes ownership; an empty or failed handle (null, INVALID_HANDLE_VALUE) is held as none.
    explicit Owned(Handle handle) noexcept { Take(handle); }
    ~Owned() { Reset(); }
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept
    {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Handle Get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }

    // Gives back the handle held, then holds this one.
    void Reset(Handle handle = nullptr) noexcept
    {
        if (handle_ && handle == handle_)
            return;
        if (handle_) {
            Traits::Close(handle_);
            handles::Count(Traits::kKind, -1);
            handle_ = nullptr;
        }
        Take(handle);
    }
    // The caller owns the handle from now on.
    Handle Release() noexcept
    {
        if (handle_)
            handles::Count(Traits::kKind, -1);
        return std::exchange(handle_, nullptr);
    }

private:
    void Take(Handle handle) noexcept
    {
        if (!Traits::Valid(handle))
            return;
        handle_ = handle;
        handles::Count(Traits::kKind, +1);
    }

    Handle handle_ = nullptr;
};

using OwnedHandle = Owned<handles::KernelTraits>;
using OwnedBrush = Owned<handles::GdiTraits<HBRUSH, HandleKind::Brush>>;
using OwnedPen = Owned<handles::GdiTraits<HPEN, HandleKind::Pen>>;
using OwnedFont = Owned<handles::GdiTraits<HFONT, HandleKind::Font>>;
using OwnedBitmap = Owned<handles::GdiTraits<HBITMAP, HandleKind::Bitmap>>;
using OwnedIcon = Owned<handles::IconTraits>;
using OwnedMemoryDc = Owned<handles::MemoryDcTraits>;
using OwnedHook = Owned<handles::HookTraits>;
using OwnedWinEventHook = Owned<handles::WinEventHookTraits>;
using OwnedImageList = Owned<handles::ImageListTraits>;
using OwnedMenu = Owned<handles::MenuTraits>;

// A window's device context (the screen's for a null window), released when it ends.
class WindowDc {
public:
    explicit WindowDc(HWND window) noexcept;
    ~WindowDc();
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC Get() const noexcept { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// An object selected into a device context for a while; the one it replaced goes back in
// when this ends. The object must outlive the selection.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject()
    {
        if (previous_)
            SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace platform
