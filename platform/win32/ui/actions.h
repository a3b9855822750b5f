// Actions, the image list they draw from, and the menus that show them.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/ui/image.h"

namespace ui {

// 16 x 16 pictures for menus and the toolbar.
class ImageList {
public:
    ImageList(int width = 16, int height = 16);

    // Pixels of maskColor are transparent. Returns the new picture's index.
    int Add(const Bitmap& picture, COLORREF maskColor);
    int Count() const;
    HIMAGELIST Handle() const { return handle_.Get(); }

private:
    platform::OwnedImageList handle_;
};

// One command of the program, with the caption, hint, shortcut and picture that its menu
// items and toolbar buttons show. Menus and toolbars read them at Refresh.
class Action {
public:
    Action(int id, std::string caption, std::string hint, std::uint16_t shortCut, int imageIndex,
           std::function<void()> onInvoke);

    int Id() const { return id_; }
    std::string caption;
    std::string hint;
    std::uint16_t shortCut;  // 0: none
    int imageIndex;          // -1: none
    bool enabled = true;
    std::function<void()> OnInvoke;

    // Runs OnInvoke while enabled; returns whether it ran.
    bool Invoke();

private:
    int id_;
};

// The form's actions. Their ids are the command ids of their menu items and buttons.
class CommandTable {
public:
    Action& Add(std::string caption, std::string hint, std::uint16_t shortCut, int imageIndex,
                std::function<void()> onInvoke);
    Action* Find(int id) const;
    // The enabled action with this shortcut, for a key pressed in the form.
    Action* FindShortCut(std::uint16_t shortCut) const;

private:
    std::vector<std::unique_ptr<Action>> actions_;
};

// A menu bar or a pop-up menu. Items show their action's caption (or their own), its
// shortcut's text after a tab, its picture, and are greyed while it is disabled.
class Menu {
public:
    enum class Kind { Bar, Popup };
    explicit Menu(Kind kind, const ImageList* images = nullptr);
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    HMENU Handle() const { return handle_; }
    Menu& AddSubMenu(const std::string& caption);
    // caption: "" for the action's own.
    void AddAction(Action& action, const std::string& caption = "");
    void AddSeparator();
    // A menu item's own caption, overriding the action's.
    void SetItemCaption(Action& action, const std::string& caption);
    // Texts, pictures and enabled states from the actions, in this menu and its sub-menus.
    void Refresh();

    // Shows a pop-up menu at a screen point for this window and returns the chosen action,
    // or null when the menu was dismissed. The caller invokes it.
    Action* Track(HWND owner, POINT at);

private:
    friend class Form;
    // Pictures are drawn by the menu's owner window (HBMMENU_CALLBACK), which passes
    // WM_MEASUREITEM and WM_DRAWITEM of menus on to these; the item data is the Menu.
    static void MeasurePicture(MEASUREITEMSTRUCT& item);
    static void DrawPicture(const DRAWITEMSTRUCT& item);
    Action* FindAction(UINT id) const;

    struct Item {
        Action* action = nullptr;  // null: a separator or a sub-menu
        std::string caption;       // own caption, "" for the action's
        Menu* subMenu = nullptr;
    };

    HMENU handle_;
    // Empty for a sub-menu, which its parent's DestroyMenu takes along.
    platform::OwnedMenu owned_;
    const ImageList* images_;
    std::vector<Item> items_;
    std::vector<std::unique_ptr<Menu>> subMenus_;
    HWND window_ = nullptr;  // the form whose menu bar this is
};

}  // namespace ui
