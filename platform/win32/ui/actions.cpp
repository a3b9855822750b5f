/*
 * Gives the commands of a form one shared state and shows them in native menus. CommandTable::Add
 * assigns a command id; a Menu writes that id to the native item and keeps a pointer to the action
 * in items_, whose order mirrors the native positions. Captions and enabled states reach the
 * native items when Refresh copies them over. A choice travels back as an id, which FindAction
 * turns into the action again. Actions and the image list are held by plain pointers, so they must
 * outlive the menus.
 */
#include "platform/win32/ui/actions.h"

#include <commctrl.h>

#include <utility>

#include "platform/shortcut.h"
#include "platform/win32/handles.h"
#include "platform/win32/ui/form.h"
#include "platform/win32/wide_text.h"

namespace ui {

// ---- ImageList

ImageList::ImageList(int width, int height) : handle_(ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 4, 4)) {}

int ImageList::Add(const Bitmap& picture, COLORREF maskColor)
{
    // AddMasked blackens the masked pixels of what it is given: it gets a copy.
    Bitmap copy(picture);
    return ImageList_AddMasked(Handle(), copy.Handle(), maskColor);
}

int ImageList::Count() const { return ImageList_GetImageCount(Handle()); }

// ---- Action

Action::Action(int id, std::string caption, std::string hint, std::uint16_t shortCut, int imageIndex,
               std::function<void()> onInvoke)
    : caption(std::move(caption)),
      hint(std::move(hint)),
      shortCut(shortCut),
      imageIndex(imageIndex),
      OnInvoke(std::move(onInvoke)),
      id_(id)
{
}

bool Action::Invoke()
{
    if (!enabled || !OnInvoke)
        return false;
    OnInvoke();
    return true;
}

// ---- CommandTable

namespace {

// Above the dialog manager's command ids (IDOK, IDCANCEL, ...).
constexpr int kFirstActionId = 1000;

}  // namespace

Action& CommandTable::Add(std::string caption, std::string hint, std::uint16_t shortCut, int imageIndex,
                          std::function<void()> onInvoke)
{
    // Actions are never removed, so the size gives a free id: the first action gets 1000, the
    // third 1002.
    const int id = kFirstActionId + static_cast<int>(actions_.size());
    actions_.push_back(
        std::make_unique<Action>(id, std::move(caption), std::move(hint), shortCut, imageIndex, std::move(onInvoke)));
    // The vector holds pointers, so this reference stays valid when later additions make it grow.
    return *actions_.back();
}

Action* CommandTable::Find(int id) const
{
    for (const auto& action : actions_)
        if (action->Id() == id)
            return action.get();
    return nullptr;
}

Action* CommandTable::FindShortCut(std::uint16_t shortCut) const
{
    // 0 stands for no shortcut; without this test a key value of 0 would match the first enabled
    // action that has none.
    if (shortCut == 0)
        return nullptr;
    // A disabled action does not end the search: when two share a shortcut, the first enabled one
    // is returned.
    for (const auto& action : actions_)
        if (action->shortCut == shortCut && action->enabled)
            return action.get();
    return nullptr;
}

// ---- Menu

Menu::Menu(Kind kind, const ImageList* images)
    : handle_(kind == Kind::Bar ? CreateMenu() : CreatePopupMenu()), owned_(handle_), images_(images)
{
}

Menu::~Menu()
{
    // The body runs before owned_ destroys the handle, so the window lets go of the menu first.
    // Both tests leave a menu bar that has since replaced this one in place.
    if (window_) {
        if (GetMenu(window_) == handle_)
            ::SetMenu(window_, nullptr);
        if (auto* form = dynamic_cast<Form*>(Window::FromHandle(window_)); form && form->menu_ == this)
            form->menu_ = nullptr;
    }
}

Menu& Menu::AddSubMenu(const std::string& caption)
{
    subMenus_.push_back(std::make_unique<Menu>(Kind::Popup, images_));
    Menu& sub = *subMenus_.back();
    // DestroyMenu on the parent also destroys its sub-menus, so the child gives up its handle
    // here; otherwise it would be destroyed twice.
    sub.owned_.Release();
    AppendMenuW(handle_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub.handle_),
                platform::Wide(caption).c_str());
    items_.push_back(Item{nullptr, caption, &sub});
    return sub;
}

void Menu::AddAction(Action& action, const std::string& caption)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_DATA | MIIM_STRING;
    info.wID = static_cast<UINT>(action.Id());
    // MeasurePicture and DrawPicture are static and find their menu through this pointer. A
    // sub-menu's items carry the sub-menu, not the root.
    info.dwItemData = reinterpret_cast<ULONG_PTR>(this);
    std::wstring text = platform::Wide(caption.empty() ? action.caption : caption);
    text.push_back(L'\0');
    info.dwTypeData = &text[0];
    InsertMenuItemW(handle_, GetMenuItemCount(handle_), TRUE, &info);
    items_.push_back(Item{&action, caption, nullptr});
    Refresh();
}

void Menu::AddSeparator()
{
    AppendMenuW(handle_, MF_SEPARATOR, 0, nullptr);
    // The empty entry keeps items_ in step with the native positions; without it Refresh would
    // write later texts one position too early.
    items_.push_back(Item{});
}

void Menu::SetItemCaption(Action& action, const std::string& caption)
{
    for (Item& item : items_)
        if (item.action == &action)
            item.caption = caption;
    for (const auto& sub : subMenus_)
        sub->SetItemCaption(action, caption);
    Refresh();
}

void Menu::Refresh()
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (item.subMenu)
            item.subMenu->Refresh();
        if (!item.action)
            continue;
        const Action& action = *item.action;
        std::string text = item.caption.empty() ? action.caption : item.caption;
        const std::string keys = platform::HotKeyText(action.shortCut);
        if (!keys.empty())
            text += "\t" + keys;
        std::wstring wide = platform::Wide(text);
        wide.push_back(L'\0');
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_STATE | MIIM_BITMAP;
        info.dwTypeData = &wide[0];
        info.fState = action.enabled ? MFS_ENABLED : MFS_GRAYED;
        // An index past the end counts as no picture: a list of 4 accepts 0 to 3.
        const bool picture = images_ && action.imageIndex >= 0 && action.imageIndex < images_->Count();
        info.hbmpItem = picture ? HBMMENU_CALLBACK : nullptr;
        SetMenuItemInfoW(handle_, static_cast<UINT>(i), TRUE, &info);
    }
    // The system does not repaint a menu bar by itself when its items change.
    if (window_)
        DrawMenuBar(window_);
}

Action* Menu::FindAction(UINT id) const
{
    for (const Item& item : items_) {
        if (item.action && static_cast<UINT>(item.action->Id()) == id)
            return item.action;
        if (item.subMenu)
            if (Action* action = item.subMenu->FindAction(id))
                return action;
    }
    return nullptr;
}

Action* Menu::Track(HWND owner, POINT at)
{
    Refresh();
    // Without the owner in front, the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(owner);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND; 0 means
    // nothing was chosen, and the ids of a CommandTable start at 1000.
    const UINT id = TrackPopupMenu(handle_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y,
                                   0, owner, nullptr);
    // A posted message makes the owner's queue turn over once; without it the next pop-up of this
    // window may close as soon as it opens.
    PostMessageW(owner, WM_NULL, 0, 0);
    return id ? FindAction(id) : nullptr;
}

void Menu::MeasurePicture(MEASUREITEMSTRUCT& item)
{
    const auto* menu = reinterpret_cast<const Menu*>(item.itemData);
    int width = 16;
    int height = 16;
    if (menu && menu->images_)
        ImageList_GetIconSize(menu->images_->Handle(), &width, &height);
    item.itemWidth = static_cast<UINT>(width);
    item.itemHeight = static_cast<UINT>(height);
}

void Menu::DrawPicture(const DRAWITEMSTRUCT& item)
{
    const auto* menu = reinterpret_cast<const Menu*>(item.itemData);
    const Action* action = menu ? menu->FindAction(item.itemID) : nullptr;
    if (!action || !menu->images_ || action->imageIndex < 0)
        return;
    HIMAGELIST images = menu->images_->Handle();
    int width = 0;
    int height = 0;
    ImageList_GetIconSize(images, &width, &height);
    const int x = item.rcItem.left;
    // Centres the picture in the item: top 10, bottom 32 and height 16 give y = 13.
    const int y = (item.rcItem.top + item.rcItem.bottom - height) / 2;
    if (item.itemState & (ODS_GRAYED | ODS_DISABLED)) {
        // Embossed, as the system draws a disabled picture.
        const platform::OwnedIcon icon(ImageList_GetIcon(images, action->imageIndex, ILD_NORMAL));
        DrawStateW(item.hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(icon.Get()), 0, x, y, width, height,
                   DST_ICON | DSS_DISABLED);
    } else {
        ImageList_Draw(images, action->imageIndex, item.hDC, x, y, ILD_TRANSPARENT);
    }
}

}  // namespace ui
