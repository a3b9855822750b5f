/*
 * Runs scripted steps from a 10 ms thread timer: Tick reaches the live script through current, and
 * Run calls one step, moving on only when it returns true. The helpers find windows and post input
 * to them, so the effects come after the step has returned, once the message loop dispatches them.
 * Nothing advances unless that thread is dispatching messages.
 */
#include "tests/win/user_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

// The timer callback has no parameter for an object, so the script is found here.
UserScript* current = nullptr;
// A script that waits this long for a window has lost it: no timing is asserted, this only
// keeps a broken dialog from hanging the run.
constexpr DWORD kGiveUpMs = 20000;

BOOL CALLBACK CloseShown(HWND window, LPARAM)
{
    if (IsWindowVisible(window))
        PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

// With no window, SetTimer ignores the id passed and returns a new one, which KillTimer needs
// later.
UserScript::UserScript(std::vector<Step> steps)
    : steps_(std::move(steps)), start_(GetTickCount()), timer_(SetTimer(nullptr, 0, 10, &UserScript::Tick))
{
    current = this;
}

UserScript::~UserScript()
{
    KillTimer(nullptr, timer_);
    current = nullptr;
}

void CALLBACK UserScript::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    // KillTimer leaves WM_TIMER messages already queued, so a tick can still arrive after the
    // destructor.
    if (current)
        current->Run();
}

void UserScript::Run()
{
    // Counts from construction, over the whole script. Unsigned subtraction survives the counter's
    // wrap: from 0xFFFFFF00 to 0x100 is 512 ms. It stands before the running_ test so that it also
    // works inside a step's modal loop.
    if (GetTickCount() - start_ > kGiveUpMs && !timedOut_) {
        timedOut_ = true;
        ADD_FAILURE() << "the script stopped at step " << next_ + 1 << " of " << steps_.size();
        next_ = steps_.size();
        EnumThreadWindows(GetCurrentThreadId(), CloseShown, 0);
        return;
    }
    // A step may start a modal loop of its own; the ticks inside it must not run the script.
    if (running_ || Finished())
        return;
    running_ = true;
    if (steps_[next_]())
        ++next_;
    running_ = false;
}

namespace {

struct Search {
    const std::string* caption;
    const char* className;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    if (IsWindowVisible(window) && TextOf(window) == *search->caption &&
        (!search->className || ClassOf(window) == search->className)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

LPARAM KeyParam(UINT virtualKey, bool up)
{
    const LPARAM scan = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
    // Repeat count 1, scan code from bit 16, and bits 30 and 31 set for a release: scan code 0x1C
    // gives 0x001C0001 down and 0xC01C0001 up.
    return 1 | (scan << 16) | (up ? (LPARAM(3) << 30) : 0);
}

}  // namespace

HWND FindShownWindow(const std::string& caption, const char* className)
{
    Search search{&caption, className, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

std::string ClassOf(HWND window)
{
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window)
{
    std::string text(GetWindowTextLengthA(window) + 1, '\0');
    text.resize(GetWindowTextA(window, &text[0], static_cast<int>(text.size())));
    return text;
}

RECT RectInParent(HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    // The rectangle is converted from screen coordinates as two points, hence the count of 2.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void TypeChars(HWND target, const std::string& text)
{
    // Unsigned, so that bytes above 0x7F are not sign-extended in the message.
    for (unsigned char c : text)
        PostMessageA(target, WM_CHAR, c, 1);
}

void PressKey(HWND target, UINT virtualKey)
{
    PostMessageA(target, WM_KEYDOWN, virtualKey, KeyParam(virtualKey, false));
    PostMessageA(target, WM_KEYUP, virtualKey, KeyParam(virtualKey, true));
}

void ClickMouse(HWND target)
{
    RECT r{};
    GetClientRect(target, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(target, WM_LBUTTONUP, 0, at);
}

void PressCloseBox(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

void PutOnClipboard(const std::string& text)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Once this succeeds the system owns the memory, so it is not freed here.
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
}
