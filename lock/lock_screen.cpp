#include "lock/lock_screen.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "common/names.h"
#include "dialogs/password_dialogs.h"
#include "dialogs/product.h"
#include "lock/request_shutdown.h"
#include "lock/system_controls.h"
#include "platform/win32/system_win32.h"

namespace lock {


namespace {

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGrey = RGB(128, 128, 128);
const COLORREF kSilver = RGB(192, 192, 192);
const COLORREF kLime = RGB(0, 255, 0);

constexpr int kPasswordMaxLength = 255;
// Posted by the thread that asked the service: its answer is in answer_.
constexpr UINT kServiceAnswered = WM_APP + 1;

// The lock screen's fonts, in the face of the toolkit's form font. They live as long as the
// process: a lock screen's controls refer to them until it is gone.
struct LockFonts {
    ui::Font form;    // 10 pt
    ui::Font bold;    // 10 pt bold: the labels
    ui::Font title;   // 24 pt bold
    ui::Font scroll;  // 14 pt bold
};

const LockFonts& Fonts()
{
    static const LockFonts* fonts = [] {
        const std::string face = ui::Font::FormDefault().Face();
        return new LockFonts{{face, 10}, {face, 10, FW_BOLD}, {face, 24, FW_BOLD}, {face, 14, FW_BOLD}};
    }();
    return *fonts;
}

COLORREF ToColorRef(TextColour colour)
{
    switch (colour) {
    case TextColour::Lime: return kLime;
    case TextColour::Red: return kRed;
    case TextColour::WindowText: break;
    }
    return GetSysColor(COLOR_WINDOWTEXT);
}

ui::Label& AddLabel(ui::Form& form, const std::string& text, const ui::Font& font, COLORREF color)
{
    ui::Label& label = form.Add<ui::Label>(text);
    label.SetFont(font);
    label.SetFontColor(color);
    label.SetColor(kBlack);
    return label;
}

}  // namespace

LockScreen::LockScreen(const LockState& state, ui::Application& application)
    : ui::Form(application, names::kLockScreenClass,
               WS_EX_CONTROLPARENT | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOPARENTNOTIFY,
               WS_POPUP | WS_CLIPCHILDREN),
      logic_(*this, state)
{
    const LockFonts& fonts = Fonts();
    SetFont(fonts.form);
    {
        ui::Dc dc(Handle());
        dc.SetFont(GetFont());
        const dialogs::DialogBase base = dialogs::AverageCharWidth(dc);
        baseX = base.width;
        baseY = base.height;
    }
    SetCaption(application.Title());

    ReadDisplays();
    SetWindowState(ui::WindowState::Maximized);

    keyPreview = true;
    OnKeyDown = [this](WPARAM key) { KeyPressed(key); };
    OnMouseMove = [this] { NoteActivity(); };
    OnActivate = [this] { KeepInFront(); };
    OnFocusChange = [this] { logic_.FocusChanged(); };

    titleLabel = &AddLabel(*this, application.Title(), fonts.title, kRed);
    titleLabel->SetColor(kGrey);
    titleLabel->SetAutoSize(false);
    titleLabel->SetAlignment(ui::Label::Alignment::Center);
    profileLabel = &AddLabel(*this, kProfileLabelText, fonts.bold, kSilver);
    promptLabel = &AddLabel(*this, kEnterPasswordText, fonts.bold, kLime);
    versionLabel = &AddLabel(*this, dialogs::kVersionText, fonts.bold, kLime);

    passwordEdit = &Add<ui::Edit>("", '*');
    passwordEdit->SetMaxLength(kPasswordMaxLength);
    passwordEdit->SetColor(GetSysColor(COLOR_BTNFACE));

    // Neither button ends the lock by itself; "Shut Down" is not what Esc presses.
    unlockButton = &Add<ui::Button>(ui::ButtonKind::OK, kUnLockCaption);
    unlockButton->SetDialogResult(ui::DialogResult::None);
    unlockButton->SetFontColor(GetSysColor(COLOR_WINDOWTEXT));
    unlockButton->OnClick = [this] { TryUnlock(); };
    shutDownButton = &Add<ui::Button>(ui::ButtonKind::Cancel, kShutDownCaption);
    shutDownButton->SetDialogResult(ui::DialogResult::None);
    shutDownButton->SetCancel(false);
    shutDownButton->SetFontColor(GetSysColor(COLOR_WINDOWTEXT));
    shutDownButton->OnClick = [this] { PressShutDown(); };
    for (std::size_t i = 0; i < std::size(moreTimeButtons); ++i) {
        const int minutes = service::kGrantMinutes[i];
        moreTimeButtons[i] = &Add<ui::Button>(ui::ButtonKind::Custom, "+" + std::to_string(minutes) + " min");
        moreTimeButtons[i]->SetDialogResult(ui::DialogResult::None);
        moreTimeButtons[i]->SetFontColor(GetSysColor(COLOR_WINDOWTEXT));
        moreTimeButtons[i]->SetVisible(false);
        moreTimeButtons[i]->OnClick = [this, minutes] { logic_.ChooseMoreTime(minutes); };
    }

    pictureImage = &Add<ui::Image>();
    pictureImage->SetColor(kBlack);

    scrollPanel = &Add<ui::ScrollingTextPanel>();
    scrollPanel->SetFont(fonts.scroll);
    scrollPanel->SetFontColor(kSilver);
    scrollPanel->SetColor(kBlack);

    const LockScreenLayout l = LockScreenLayoutFor(dialogs::DialogBase{baseX, baseY}, 0, 0, passwordEdit->Height());
    SetClientSize(l.restoredClientWidth, l.restoredClientHeight);
    CenterOnScreen();
    // Maximized, the client area is every monitor (see WM_GETMINMAXINFO).
    LayOut();

    SetActiveControl(*passwordEdit);
}

void LockScreen::ReadDisplays()
{
    const dialogs::Rect primaryScreen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    displays_ = DisplaysNow();
    cover_ = CoverFor(CurrentSystemCalls().listMonitors(), primaryScreen);
}

void LockScreen::LayOut()
{
    ReadDisplays();
    if (!scrollPanel)
        return;  // still being built: the constructor lays it out at its end
    const LockScreenLayout l = LockScreenLayoutOn(dialogs::DialogBase{baseX, baseY}, cover_, passwordEdit->Height());
    titleLabel->SetBounds(l.title.left, l.title.top, l.title.width, titleLabel->Height());
    profileLabel->SetPosition(l.profile.left, l.profile.top);
    promptLabel->SetPosition(l.prompt.left, l.prompt.top);
    versionLabel->SetPosition(l.version.left, l.version.top);
    passwordEdit->SetBounds(l.password.left, l.password.top, l.password.width, l.password.height);
    unlockButton->SetBounds(l.unlock.left, l.unlock.top, l.unlock.width, l.unlock.height);
    shutDownButton->SetBounds(l.shutDown.left, l.shutDown.top, l.shutDown.width, l.shutDown.height);
    // The choices share the password field's and the buttons' row.
    const int rowLeft = l.password.left;
    const int rowWidth = l.shutDown.left + l.shutDown.width - rowLeft;
    const int gap = l.shutDown.left - (l.unlock.left + l.unlock.width);
    const int buttonWidth = (rowWidth - 2 * gap) / 3;
    for (int i = 0; i < 3; ++i)
        moreTimeButtons[i]->SetBounds(rowLeft + i * (buttonWidth + gap), l.unlock.top, buttonWidth, l.unlock.height);
    pictureImage->SetBounds(l.picture.left, l.picture.top, l.picture.width, l.picture.height);
    scrollPanel->SetBounds(l.scroll.left, l.scroll.top, l.scroll.width, l.scroll.height);
}

void LockScreen::LayOutIfDisplaysChanged()
{
    if (!(DisplaysNow() == displays_))
        LayOut();
}

bool LockScreen::Displays::operator==(const Displays& o) const
{
    return left == o.left && top == o.top && width == o.width && height == o.height && monitors == o.monitors &&
           primaryWidth == o.primaryWidth && primaryHeight == o.primaryHeight;
}

LockScreen::Displays LockScreen::DisplaysNow()
{
    return Displays{GetSystemMetrics(SM_XVIRTUALSCREEN),  GetSystemMetrics(SM_YVIRTUALSCREEN),
                    GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                    GetSystemMetrics(SM_CMONITORS),       GetSystemMetrics(SM_CXSCREEN),
                    GetSystemMetrics(SM_CYSCREEN)};
}

void LockScreen::KeepInFront()
{
    BringWindowToTop(Handle());
    ActivateWindow(Handle(), WindowSwitch::AsAltTab);
}

namespace {

bool OfThisProcess(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

}  // namespace

bool LockScreen::NothingForeignAbove() const
{
    // Usually nothing is above: one call.
    for (HWND w = GetWindow(Handle(), GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
        if (IsWindowVisible(w) && !OfThisProcess(w))
            return false;
    }
    return true;
}

bool LockScreen::CoversScreen() const
{
    // The rectangle too: a maximized window moved or resized from outside stays maximized.
    RECT r{};
    GetWindowRect(Handle(), &r);
    const dialogs::Rect& c = cover_.screen;
    return DisplaysNow() == displays_ && IsWindowVisible(Handle()) && !IsIconic(Handle()) && IsZoomed(Handle()) &&
           (GetWindowLongPtrW(Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) && r.left == c.left && r.top == c.top &&
           r.right == c.left + c.width && r.bottom == c.top + c.height && NothingForeignAbove();
}

void LockScreen::CoverScreen()
{
    // A display change that came without WM_DISPLAYCHANGE, or before the window saw it.
    if (!(DisplaysNow() == displays_))
        LayOut();
    if (!IsWindowVisible(Handle()) || IsIconic(Handle()) || !IsZoomed(Handle()))
        ShowWindow(Handle(), SW_SHOWMAXIMIZED);
    const dialogs::Rect& c = cover_.screen;
    SetWindowPos(Handle(), HWND_TOPMOST, c.left, c.top, c.width, c.height, SWP_NOACTIVATE);
}

void LockScreen::RefuseDisplacement(WINDOWPOS& pos) const
{
    const dialogs::Rect& c = cover_.screen;
    if (c.width <= 0 || c.height <= 0)
        return;
    if (!(pos.flags & SWP_NOMOVE) && (pos.x != c.left || pos.y != c.top))
        pos.flags |= SWP_NOMOVE;
    if (!(pos.flags & SWP_NOSIZE) && (pos.cx != c.width || pos.cy != c.height))
        pos.flags |= SWP_NOSIZE;
    // To the top of the topmost windows, or under a window of ours (a box of the lock), only.
    const HWND after = pos.hwndInsertAfter;
    if (!(pos.flags & SWP_NOZORDER) && after != HWND_TOP && after != HWND_TOPMOST && !OfThisProcess(after))
        pos.flags |= SWP_NOZORDER;
    pos.flags &= ~static_cast<UINT>(SWP_HIDEWINDOW);
}

void LockScreen::KeyPressed(WPARAM key) { logic_.KeyPressed(static_cast<unsigned>(key)); }

void LockScreen::NoteActivity() { logic_.NoteActivity(); }

void LockScreen::TryUnlock() { logic_.TryUnlock(passwordEdit->Text()); }

LockScreen::~LockScreen()
{
    if (asking_.joinable())
        asking_.join();
}

void LockScreen::SetServiceCheck(ServiceCheck check)
{
    serviceCheck_ = std::move(check);
    if (serviceCheck_)
        logic_.askService = [this](const std::string& typed) { AskService(typed); };
    else
        logic_.askService = nullptr;
}

void LockScreen::AskService(const std::string& typed)
{
    // The logic asks once at a time: a thread before it has posted its answer already.
    if (asking_.joinable())
        asking_.join();
    const HWND window = Handle();
    asking_ = std::thread([this, window, typed] {
        const std::optional<service::CheckAnswer> answer = serviceCheck_(typed);
        {
            std::lock_guard<std::mutex> lock(answerMutex_);
            answer_ = answer;
        }
        PostMessageW(window, kServiceAnswered, 0, 0);
    });
}

void LockScreen::PressShutDown() { logic_.PressShutDown(); }

LRESULT LockScreen::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Alt+F4, Alt+Space, minimizing, moving, the screen saver and monitor power: none of
    // them reaches the lock screen. Only its two ends close it.
    case WM_SYSCOMMAND:
    case WM_CLOSE: return 0;
    case kServiceAnswered: {
        if (asking_.joinable())
            asking_.join();
        std::optional<service::CheckAnswer> answer;
        {
            std::lock_guard<std::mutex> lock(answerMutex_);
            answer.swap(answer_);
        }
        logic_.Answered(answer);
        return 0;
    }
    case WM_GETMINMAXINFO: {
        // Maximized is every monitor, wherever the work area ends.
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const dialogs::Rect& c = cover_.screen;
        if (c.width > 0 && c.height > 0) {
            info->ptMaxPosition = POINT{c.left, c.top};
            info->ptMaxSize = POINT{c.width, c.height};
            info->ptMaxTrackSize = POINT{std::max<LONG>(info->ptMaxTrackSize.x, c.width),
                                         std::max<LONG>(info->ptMaxTrackSize.y, c.height)};
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGING:
        if (held_)
            RefuseDisplacement(*reinterpret_cast<WINDOWPOS*>(lParam));
        if (!showable_)
            reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
        disturbed_ = true;
        break;
    case WM_WINDOWPOSCHANGED:
    case WM_STYLECHANGED:
    case WM_SHOWWINDOW:
    case WM_SIZE: disturbed_ = true; break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            disturbed_ = true;
        break;
    case WM_ACTIVATEAPP:
        if (!wParam)
            disturbed_ = true;
        break;
    case WM_DISPLAYCHANGE:
        // A monitor added or removed, or a new resolution: covered again at once. Hidden, it
        // is no lock yet or no more; the driver's loop shows it when it must.
        disturbed_ = true;
        LayOut();
        if (IsWindowVisible(Handle()))
            CoverScreen();
        break;
    // The black background is drawn with the paint, not in the erase that ShowWindow asks for
    // at once: filling the whole screen there takes 15-40 ms under Wine and held up the lock's
    // first pass (taskbars hidden, screen in front) by as much. Left unerased, the paint
    // fills what it repaints.
    case WM_ERASEBKGND: return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        if (HDC dc = BeginPaint(Handle(), &paint)) {
            FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            EndPaint(Handle(), &paint);
        }
        return 0;
    }
    }
    return ui::Form::HandleMessage(message, wParam, lParam);
}

void LockScreen::SetPrompt(const std::string& text, TextColour colour)
{
    promptLabel->SetText(text);
    promptLabel->SetFontColor(ToColorRef(colour));
}

void LockScreen::SetShutDownColour(TextColour colour) { shutDownButton->SetFontColor(ToColorRef(colour)); }

void LockScreen::ClearPassword() { passwordEdit->SetText(""); }

void LockScreen::SetPasswordEntry(PasswordEntry entry)
{
    SendMessageW(passwordEdit->Handle(), EM_SETREADONLY, entry == PasswordEntry::Open ? FALSE : TRUE, 0);
}

void LockScreen::ShowWarning(const std::vector<std::string>& lines)
{
    scrollPanel->Stop();
    scrollPanel->ClearLines();
    scrollPanel->SetFontColor(kRed);
    for (const auto& line : lines)
        scrollPanel->AddLine(line);
    scrollPanel->Start();
}

void LockScreen::PlayAlarm(const std::string& file, AlarmPlay how)
{
    const std::uint32_t flags =
        how == AlarmPlay::Restart ? platform::kSoundAsync : platform::kSoundAsync | platform::kSoundNoStop;
    CurrentSystemCalls().playSound(file, flags);
}

void LockScreen::PostMonitorPower(std::int32_t mode)
{
    // To the application's window: the lock screen discards system commands.
    platform::PostMonitorPower(GetApplication().Handle(), mode);
}

void LockScreen::RequestShutdown() { lock::RequestShutdown(GetApplication()); }

void LockScreen::Unlock() { SetResult(LockResult::Unlocked); }

void LockScreen::OfferMoreTime(bool shown)
{
    for (ui::Button* button : moreTimeButtons)
        button->SetVisible(shown);
    for (ui::Control* control : std::initializer_list<ui::Control*>{passwordEdit, unlockButton, shutDownButton})
        control->SetVisible(!shown);
    if (shown)
        SetActiveControl(*moreTimeButtons[0]);
    else if (IsWindowVisible(Handle()))
        SetActiveControl(*passwordEdit);
}

}  // namespace lock
