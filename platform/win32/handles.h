// Owners of the system's handles: each gives its object back the way its kind must go
// (CloseHandle, DeleteObject, DestroyIcon, DeleteDC, UnhookWindowsHookEx, UnhookWinEvent,
// ImageList_Destroy, DestroyMenu, ReleaseDC, the old object selected back, CloseServiceHandle,
// LocalFree, RegCloseKey, DeregisterEventSource, DestroyEnvironmentBlock, WTSFreeMemory) on
// every path out. Move-only, as unique_ptr; they count what they hold, because Wine
// reports no GDI, USER or handle counts and leak checks read this tally instead.
#pragma once

#include <windows.h>
#include <userenv.h>
#include <wtsapi32.h>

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
    Service,
    LocalMemory,
    RegistryKey,
    EventSource,
    EnvironmentBlock,
    WtsMemory,
};
constexpr int kHandleKinds = 18;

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

// Kinds told empty by null alone, each given back by its Closer; userenv's and wtsapi32's calls
// are inline, so only a program that uses such an owner links them.
template <class H, HandleKind kind, class Closer>
struct NullTraits {
    using Handle = H;
    static constexpr HandleKind kKind = kind;
    static bool Valid(H h) { return h != nullptr; }
    static void Close(H h) { Closer::Close(h); }
};

struct Unhook {
    static void Close(HHOOK h) { UnhookWindowsHookEx(h); }
};
struct UnhookEvent {
    static void Close(HWINEVENTHOOK h) { UnhookWinEvent(h); }
};
// The image list's bitmaps go with it; the caller links comctl32.
struct DestroyImageList {
    static void Close(HIMAGELIST h) { ImageList_Destroy(h); }
};
// DestroyMenu takes the menu's sub-menus with it.
struct DestroyMenuHandle {
    static void Close(HMENU h) { DestroyMenu(h); }
};
struct CloseService {
    static void Close(SC_HANDLE h) { CloseServiceHandle(h); }
};
struct FreeLocal {
    static void Close(HLOCAL h) { LocalFree(h); }
};
struct CloseKey {
    static void Close(HKEY h) { RegCloseKey(h); }
};
struct DeregisterSource {
    static void Close(HANDLE h) { DeregisterEventSource(h); }
};
struct DestroyEnvironment {
    static void Close(void* h) { DestroyEnvironmentBlock(h); }
};
struct FreeWtsMemory {
    static void Close(void* h) { WTSFreeMemory(h); }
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
using OwnedHook = Owned<handles::NullTraits<HHOOK, HandleKind::Hook, handles::Unhook>>;
using OwnedWinEventHook = Owned<handles::NullTraits<HWINEVENTHOOK, HandleKind::WinEventHook, handles::UnhookEvent>>;
using OwnedImageList = Owned<handles::NullTraits<HIMAGELIST, HandleKind::ImageList, handles::DestroyImageList>>;
using OwnedMenu = Owned<handles::NullTraits<HMENU, HandleKind::Menu, handles::DestroyMenuHandle>>;
// A service manager's or a service's handle.
using OwnedService = Owned<handles::NullTraits<SC_HANDLE, HandleKind::Service, handles::CloseService>>;
// What the system allocated for the caller with LocalAlloc: SID strings, security descriptors,
// message texts.
using OwnedLocal = Owned<handles::NullTraits<HLOCAL, HandleKind::LocalMemory, handles::FreeLocal>>;
// An opened registry key; never one of the predefined roots.
using OwnedKey = Owned<handles::NullTraits<HKEY, HandleKind::RegistryKey, handles::CloseKey>>;
// RegisterEventSource's handle, which CloseHandle must not be given.
using OwnedEventSource = Owned<handles::NullTraits<HANDLE, HandleKind::EventSource, handles::DeregisterSource>>;
// CreateEnvironmentBlock's block.
using OwnedEnvironment = Owned<handles::NullTraits<void*, HandleKind::EnvironmentBlock, handles::DestroyEnvironment>>;
// What a WTS call allocated (a session list, a query's answer).
using OwnedWtsMemory = Owned<handles::NullTraits<void*, HandleKind::WtsMemory, handles::FreeWtsMemory>>;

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
