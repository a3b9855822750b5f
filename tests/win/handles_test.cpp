// The handle guards: each gives its object back, once, when it ends or takes another; a
// moved guard leaves nothing behind to give back twice; the tally follows what they hold.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/win32/handles.h"
#include "platform/win32/ui/live_objects.h"

namespace {

using platform::HandleKind;
using platform::LiveHandles;

// A GDI object still exists while the system can say what type it is.
bool GdiAlive(HGDIOBJ object) { return GetObjectType(object) != 0; }

// One kind of GDI guard to check: a name for the failure trace, the tally entry the guard counts
// in, and a maker of fresh objects. The maker is a plain function pointer, so a lambda given for
// it must capture nothing.
template <class Guard>
struct GdiCase {
    const char* name;
    HandleKind kind;
    typename Guard::Handle (*make)();
};

// Takes one guard type through its whole life: take, replace, move, end, release. Counts are
// compared with the tally at the start, not with zero, so objects held elsewhere do not disturb
// it. A failed ASSERT leaves only this function, and the caller goes on to the next guard type.
template <class Guard>
void CheckGdiGuard(const GdiCase<Guard>& c)
{
    SCOPED_TRACE(c.name);
    const long before = LiveHandles(c.kind);
    // Both objects exist before any guard does. With a starting tally of 0 there are then two live
    // objects but a count of 1 once the first is guarded: the tally follows guards, not objects.
    typename Guard::Handle first = c.make();
    typename Guard::Handle second = c.make();
    ASSERT_TRUE(first && second);
    {
        Guard guard(first);
        EXPECT_EQ(LiveHandles(c.kind), before + 1);
        // One object goes and one comes, so the count stays at before + 1. The old object has to
        // be deleted here, because no one else still holds its handle to do it later.
        guard.Reset(second);
        EXPECT_FALSE(GdiAlive(first)) << "the object replaced is given back";
        EXPECT_TRUE(GdiAlive(second));
        EXPECT_EQ(LiveHandles(c.kind), before + 1);

        // Both guards end at the same brace. If the moved-from one kept its handle, the object
        // would be given back twice and the tally would be likely to end below where it began,
        // which is why the emptied guard is read after the move.
        Guard moved(std::move(guard));
        EXPECT_FALSE(guard) << "the moved-from guard holds nothing";
        EXPECT_EQ(moved.Get(), second);
        EXPECT_EQ(LiveHandles(c.kind), before + 1);
    }
    EXPECT_FALSE(GdiAlive(second)) << "the guard's end gives the object back";
    EXPECT_EQ(LiveHandles(c.kind), before);

    // Released, the object is the caller's: alive, and no longer in the tally.
    typename Guard::Handle kept = c.make();
    {
        Guard guard(kept);
        // Release hands the handle out without deleting the object, and the guard's end must then
        // do nothing. The last two checks tell this apart from a guard that deletes the object or
        // forgets to lower the count.
        EXPECT_EQ(guard.Release(), kept);
    }
    EXPECT_TRUE(GdiAlive(kept));
    EXPECT_EQ(LiveHandles(c.kind), before);
    // No guard owns this object any more, so it is deleted by hand.
    DeleteObject(kept);
}

TEST(HandleGuards, GdiObjectsAreDeletedOnceWhenTheirGuardEndsOrTakesAnother)
{
    // The makers create new objects instead of fetching stock ones: deleting a stock object has no
    // effect, so it would still look alive after its guard had ended.
    const GdiCase<platform::OwnedBrush> brush{"brush", HandleKind::Brush,
                                              [] { return CreateSolidBrush(RGB(1, 2, 3)); }};
    const GdiCase<platform::OwnedPen> pen{"pen", HandleKind::Pen, [] { return CreatePen(PS_SOLID, 2, RGB(4, 5, 6)); }};
    const GdiCase<platform::OwnedFont> font{"font", HandleKind::Font, [] {
                                                return CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0,
                                                                   0, 0, 0, "Tahoma");
                                            }};
    const GdiCase<platform::OwnedBitmap> bitmap{"bitmap", HandleKind::Bitmap,
                                                [] { return CreateBitmap(8, 8, 1, 1, nullptr); }};
    CheckGdiGuard(brush);
    CheckGdiGuard(pen);
    CheckGdiGuard(font);
    CheckGdiGuard(bitmap);
}

TEST(HandleGuards, AnIconIsDestroyedAndAMemoryDcDeleted)
{
    const long icons = LiveHandles(HandleKind::Icon);
    // An icon loaded with a null instance is shared and belongs to the system, so it must not be
    // destroyed. The copy is one that the guard may own.
    HICON icon = CopyIcon(LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION)));
    ASSERT_NE(icon, nullptr);
    {
        const platform::OwnedIcon guard(icon);
        EXPECT_EQ(LiveHandles(HandleKind::Icon), icons + 1);
    }
    EXPECT_EQ(LiveHandles(HandleKind::Icon), icons);
    // GetObjectType knows GDI objects only, and an icon is not one. A second destruction that
    // fails is used instead as the sign that the first took place.
    EXPECT_FALSE(DestroyIcon(icon)) << "already destroyed by its guard";

    const long dcs = LiveHandles(HandleKind::MemoryDc);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    {
        const platform::OwnedMemoryDc guard(dc);
        EXPECT_EQ(LiveHandles(HandleKind::MemoryDc), dcs + 1);
    }
    EXPECT_EQ(LiveHandles(HandleKind::MemoryDc), dcs);
    // A device context does count as a GDI object, so the type query works here where it could not
    // for the icon.
    EXPECT_FALSE(GdiAlive(dc));
}

// Hands each call on to the next hook, so keys typed while the test's hook is in place are not
// swallowed.
LRESULT CALLBACK PassKey(int code, WPARAM message, LPARAM key) { return CallNextHookEx(nullptr, code, message, key); }

void CALLBACK IgnoreEvent(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {}

// A hook's guard takes it out once: unhooking again fails, as for a hook never made.
TEST(HandleGuards, HooksAreTakenOutOnceWhenTheirGuardEnds)
{
    const long hooks = LiveHandles(HandleKind::Hook);
    // Thread 0 means all threads of the desktop, the only scope a low-level keyboard hook can
    // have.
    HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, PassKey, GetModuleHandleA(nullptr), 0);
    ASSERT_NE(hook, nullptr);
    {
        platform::OwnedHook guard(hook);
        EXPECT_EQ(LiveHandles(HandleKind::Hook), hooks + 1);
        // The new guard is declared last and so ends first, taking the hook out. The emptied one
        // ends after it and must not try again.
        const platform::OwnedHook moved(std::move(guard));
        EXPECT_FALSE(guard);
        EXPECT_EQ(LiveHandles(HandleKind::Hook), hooks + 1);
    }
    EXPECT_EQ(LiveHandles(HandleKind::Hook), hooks);
    EXPECT_FALSE(UnhookWindowsHookEx(hook)) << "already taken out by its guard";

    const long eventHooks = LiveHandles(HandleKind::WinEventHook);
    // Out-of-context events are delivered to this process without loading a library into others,
    // so the module can be null. The same event as lowest and highest makes a range of one.
    HWINEVENTHOOK eventHook =
        SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, IgnoreEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(eventHook, nullptr);
    {
        const platform::OwnedWinEventHook guard(eventHook);
        EXPECT_EQ(LiveHandles(HandleKind::WinEventHook), eventHooks + 1);
    }
    EXPECT_EQ(LiveHandles(HandleKind::WinEventHook), eventHooks);
    EXPECT_FALSE(UnhookWinEvent(eventHook)) << "already taken out by its guard";
}

// A menu goes with its guard, its sub-menus with it; one released is the caller's.
TEST(HandleGuards, AMenuIsDestroyedWithItsSubMenusAndAnImageListCounted)
{
    const long menus = LiveHandles(HandleKind::Menu);
    HMENU bar = CreateMenu();
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(bar && sub);
    // With MF_POPUP the item's id is the sub-menu's handle. From here on the bar owns the sub-menu
    // and destroys it too, so the sub-menu must not get a guard of its own.
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), "&File"));
    {
        const platform::OwnedMenu guard(bar);
        // Two menus exist, but the count rises by one: a sub-menu that goes with its parent is not
        // tallied.
        EXPECT_EQ(LiveHandles(HandleKind::Menu), menus + 1);
        EXPECT_TRUE(IsMenu(bar));
    }
    EXPECT_EQ(LiveHandles(HandleKind::Menu), menus);
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(sub)) << "the sub-menu outlived its parent";

    HMENU kept = CreatePopupMenu();
    {
        platform::OwnedMenu guard(kept);
        EXPECT_EQ(guard.Release(), kept);
    }
    EXPECT_TRUE(IsMenu(kept));
    EXPECT_EQ(LiveHandles(HandleKind::Menu), menus);
    // The released menu is attached to no window or other menu, so nothing else would destroy it.
    DestroyMenu(kept);

    const long imageLists = LiveHandles(HandleKind::ImageList);
    {
        platform::OwnedImageList guard(ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1));
        ASSERT_TRUE(guard);
        EXPECT_EQ(LiveHandles(HandleKind::ImageList), imageLists + 1);
        // The new list is made before the old one is given back, so for a moment both exist. The
        // sizes differ, 16 and then 8, so that the width read below tells which of them the guard
        // holds.
        guard.Reset(ImageList_Create(8, 8, ILC_COLOR24, 1, 1));
        EXPECT_EQ(LiveHandles(HandleKind::ImageList), imageLists + 1) << "the one replaced is given back";
        int width = 0;
        int height = 0;
        ASSERT_TRUE(ImageList_GetIconSize(guard.Get(), &width, &height));
        EXPECT_EQ(width, 8);
    }
    EXPECT_EQ(LiveHandles(HandleKind::ImageList), imageLists);
}

// What another program sees: the named mutex exists exactly while its guard holds it.
TEST(HandleGuards, AKernelHandleIsClosedAndAFailedOneHeldAsNone)
{
    // The process id in the name keeps two test runs at the same time from seeing each other's
    // mutex.
    const std::string name = "VardexHandleGuardTest" + std::to_string(GetCurrentProcessId());
    const long before = LiveHandles(HandleKind::Kernel);
    {
        const platform::OwnedHandle mutex(CreateMutexA(nullptr, FALSE, name.c_str()));
        ASSERT_TRUE(mutex);
        EXPECT_EQ(LiveHandles(HandleKind::Kernel), before + 1);
        HANDLE seen = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        EXPECT_NE(seen, nullptr);
        // A named mutex lives until its last handle is closed. Left open, this second handle would
        // keep the name alive, and the check after the guard's end would fail whatever the guard
        // did.
        CloseHandle(seen);
    }
    EXPECT_EQ(LiveHandles(HandleKind::Kernel), before);
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr) << "the mutex outlived its guard";

    // Failures come as null or as INVALID_HANDLE_VALUE: neither is held, counted or closed.
    for (HANDLE failed : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
        // INVALID_HANDLE_VALUE is not null, so a guard that tested for null alone would count it
        // as held.
        const platform::OwnedHandle guard(failed);
        EXPECT_FALSE(guard);
        EXPECT_EQ(LiveHandles(HandleKind::Kernel), before);
    }
    // Cleared first, so that the code read below comes from the failed open and not from an
    // earlier call. A missing directory gives ERROR_PATH_NOT_FOUND, where a missing file in an
    // existing one would give ERROR_FILE_NOT_FOUND.
    SetLastError(ERROR_SUCCESS);
    {
        const platform::OwnedHandle file(
            CreateFileA("Z:\\no\\such\\dir\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(file);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << "taking it keeps the error";
    }
}

TEST(HandleGuards, ASelectedObjectGoesBackOutAndAWindowDcIsReleased)
{
    const long windowDcs = LiveHandles(HandleKind::WindowDc);
    {
        // A null window gives the DC of the whole screen. Such a DC is borrowed and must be
        // released, while one from CreateCompatibleDC is deleted, hence two guard types and two
        // tally entries.
        const platform::WindowDc screen(nullptr);
        ASSERT_NE(screen.Get(), nullptr);
        EXPECT_EQ(LiveHandles(HandleKind::WindowDc), windowDcs + 1);

        const platform::OwnedMemoryDc dc(CreateCompatibleDC(screen.Get()));
        const HGDIOBJ originalPen = GetCurrentObject(dc.Get(), OBJ_PEN);
        const HGDIOBJ originalBitmap = GetCurrentObject(dc.Get(), OBJ_BITMAP);
        const platform::OwnedPen pen(CreatePen(PS_SOLID, 3, RGB(200, 0, 0)));
        // Made to match the screen's DC, not the memory DC: a new memory DC holds a monochrome
        // bitmap, and a bitmap made to match it would be monochrome too.
        const platform::OwnedBitmap bitmap(CreateCompatibleBitmap(screen.Get(), 4, 4));
        {
            // The inner block ends these two before the pen, the bitmap and the DC. The order
            // matters, since a GDI object should not be deleted while it is selected into a DC.
            const platform::SelectedObject withPen(dc.Get(), pen.Get());
            const platform::SelectedObject withBitmap(dc.Get(), bitmap.Get());
            EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PEN), pen.Get());
            EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), bitmap.Get());
        }
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_PEN), originalPen);
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), originalBitmap);
    }
    EXPECT_EQ(LiveHandles(HandleKind::WindowDc), windowDcs);
}

TEST(HandleGuards, TheToolkitsTallyReadsTheGuards)
{
    // The toolkit's counts must move with guards made directly from the platform types. The five
    // guards stay alive to the end of the test, so the second snapshot sees them all at once, each
    // raising its own field by one.
    const ui::LiveObjectCounts before = ui::LiveObjects();
    const platform::OwnedBrush brush(CreateSolidBrush(RGB(9, 9, 9)));
    const platform::OwnedPen pen(CreatePen(PS_SOLID, 1, RGB(9, 9, 9)));
    const platform::OwnedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const platform::OwnedMenu menu(CreatePopupMenu());
    const platform::OwnedImageList images(ImageList_Create(16, 16, ILC_COLOR24, 1, 1));
    const ui::LiveObjectCounts during = ui::LiveObjects();
    EXPECT_EQ(during.brushes, before.brushes + 1);
    EXPECT_EQ(during.pens, before.pens + 1);
    EXPECT_EQ(during.kernelHandles, before.kernelHandles + 1);
    EXPECT_EQ(during.menus, before.menus + 1);
    EXPECT_EQ(during.imageLists, before.imageLists + 1);
    EXPECT_NE(during, before);
}

}  // namespace
