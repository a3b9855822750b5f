#include "config/config_window.h"

#include <commctrl.h>

#include <cmath>
#include <exception>
#include <utility>

#include "common/names.h"
#include "config/menu_images.h"
#include "dialogs/about_box.h"
#include "dialogs/password_dialogs.h"
#include "lock/lock_driver.h"
#include "lock/request_shutdown.h"
#include "lock/system_clock.h"
#include "lock/system_controls.h"
#include "platform/shortcut.h"
#include "platform/text.h"
#include "platform/win32/accounts_win32.h"
#include "platform/win32/registry_win32.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/system_win32.h"
#include "service/client/settings_client.h"
#include "service/data_folder.h"
#include "store/convert.h"
#include "store/identity.h"

namespace config {

namespace {

const char kScreenSaverHint[] = "You should configure the Screen Saver before using.";
const char kDisplaySettings[] = "CONTROL.EXE DESK.CPL";
const char kTimeLimitExit[] =
    "While Time Restriction is enabled for your User Profile\ryou can not come out of this program.";
constexpr UINT kHelpContext = 1000;
// The time left is shown again each minute, not more often; a warning stays this long.
constexpr UINT kTimeLeftInterval = 60'000;
constexpr UINT kNoticeLifetimeMs = 15'000;

bool IgnoredWhileLocked(UINT message, WPARAM wParam, UINT lockMessage)
{
    // Whatever would open a window, a menu or a box under the lock screen, or close the window:
    // commands and notifications (a button clicked from outside, a menu command posted), system
    // commands, the tray icon's clicks, and the "Show" and "About" requests.
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_SYSCOMMAND:
    case WM_CLOSE:
    case WM_CONTEXTMENU: return true;
    }
    if (message == ui::TrayIcon::CallbackMessage())
        return true;
    return lockMessage != 0 && message == lockMessage && (wParam == kShowRequest || wParam == kAboutRequest);
}

}  // namespace

ConfigWindow::ConfigWindow(ui::Application& application, UINT lockMessage, ServiceTie service)
    : ui::Form(application),
      application_(application),
      lockMessage_(lockMessage),
      trayIcon_(Handle()),
      mainTimer_(Handle(), kMainTimerId, kTimerInterval),
      minuteTimer_(Handle(), kMinuteTimerId, kTimeLeftInterval),
      lockHotKey_(Handle(), HotKeyId),
      font_(std::make_unique<ui::Font>(FontAt("MS Sans Serif", -13, Dpi()))),
      scrollTextFont_(std::make_unique<ui::Font>(FontAt("MS Sans Serif", -17, Dpi()))),
      menuImages_(16, 16),
      service_(std::move(service))
{
    application_.SetMainForm(this);
    // "vardex.exe Show", a second start and the screen saver run at the user's integrity level,
    // below this copy's where the service started it: their requests must get through.
    if (lockMessage_ != 0)
        ChangeWindowMessageFilterEx(Handle(), lockMessage_, MSGFLT_ALLOW, nullptr);

    trayIcon_.SetIcon(application_.Icon());
    trayIcon_.SetHint(application_.Title());
    SetCaption(application_.Title());
    trayIcon_.OnDblClick = [this] { RequestLock(); };
    trayIcon_.OnRightClick = [this](POINT at) { ShowTrayMenu(at); };
    mainTimer_.OnTick = [this] {
        monitor_->Tick();
        ReportLockState();
    };
    minuteTimer_.OnTick = [this] { ShowTimeLeft(); };
    lockHotKey_.OnPress = [this] { RequestLock(); };

    lockState_.programDir = platform::ProgramDirectory();
    const platform::RegistryFactory registry = platform::NewSystemRegistry;
    // An account of the NT family is known by its SID, as the service knows the account at the
    // other end of its pipe; the 9x family knows its users by name.
    account_ = platform::ProcessAccount();
    if (!account_.sid.empty()) {
        currentProfile_ = account_.sid;
        currentUserName_ = account_.name.empty() ? store::ProfileDirectoryName(registry, account_.sid) : account_.name;
        if (currentUserName_.empty())
            currentUserName_ = account_.sid;
    } else {
        currentUserName_ = service_.installed ? service::WindowsUserName() : store::GetCurrentUserName(registry);
        currentProfile_ = store::ProfileNameOf(registry, currentUserName_);
    }

    helpFile_ = lockState_.programDir + "Vardex.hlp";
    const std::string dataDirectory = service_.installed ? service::DataDirectory() : lockState_.programDir;
    settingsFileName_ = dataDirectory + names::kSettingsFile;
    logFileName_ = dataDirectory + store::LogFileNameOf(currentProfile_);

    model_ = std::make_unique<SettingsModel>(ModelEnvironment(), lockState_);
    monitor_ = std::make_unique<TimeRestrictionMonitor>(model_->Record(), lockState_, MonitorCalls());
    log_ = std::make_unique<AccessLog>(model_->Record(), LogEnvironment());
    CreateActions();
    CreateMenus();
    CreateControls();

    savedWindowState_ = WindowState::Normal;
    ToggleWindow(WindowChange::Keep);

    lastHotKey_ = 0;
    RunModel(&SettingsModel::ReloadSettings);

    // The pickers edit only the time of day; their date is today.
    Settings& s = model_->Record();
    const double today = std::floor(LocalNow());
    s.hoursStart = today + TimeOfDay(s.hoursStart);
    s.hoursStop = today + TimeOfDay(s.hoursStop);
    ShowRecord();

    // Started again by the service after the hours ran out: they are not "started outside
    // the hours", and the grace goes on from where it was.
    if (service_.order.graceLeftMs >= 0)
        monitor_->ResumeGrace(service_.order.graceLeftMs);
    else
        monitor_->StartUpCheck();
    mainTimer_.Start();
    minuteTimer_.Start();
    ReportState(RunState::Unlocked);
    // Built now, so that a lock request only shows it.
    lock::PrepareLockScreen(lockState_, application_);

    // Started again after a kill while locked: the lock screen itself, whatever the lock style.
    if (service_.order.lockAtOnce)
        PostMessageW(Handle(), lockMessage_, kLockRequest, 0);
    else if (s.startUp)
        RequestLock();
}

ConfigWindow::~ConfigWindow()
{
    mainTimer_.Stop();
    lockHotKey_.Unregister();
    lock::DiscardPreparedLockScreen();
    if (application_.MainForm() == this)
        application_.SetMainForm(nullptr);
}

SettingsEnvironment ConfigWindow::ModelEnvironment()
{
    SettingsEnvironment env;
    env.settingsFileName = settingsFileName_;
    env.currentProfile = currentProfile_;
    env.currentUserName = currentUserName_;
    env.administratorsMember = account_.administratorsMember;
    if (!account_.sid.empty()) {
        env.adminSectionOf = platform::SidOfAccountName;
        env.logonAccounts = [] {
            return store::LogonAccounts(platform::NewSystemRegistry, platform::LocalAccounts(),
                                        platform::AccountNameOfSid);
        };
    }
    env.newRegistry = platform::NewSystemRegistry;
    env.decimalSeparator = platform::LocaleDecimalSeparator();
    env.readDecimalSeparator = platform::LocaleDecimalSeparator;
    env.zoneBias = [] { return lock::EffectiveBias(platform::ReadTimeZone()); };
    env.registerHotKey = [this] {
        hotKeyField_->SetValue(model_->Record().hotKey);
        RegisterLockHotKey(HotKeySource::Settings);
    };
    env.updateStatusBar = [this] { UpdateStatusBar(); };
    env.newPasswordPrompt = [](const std::string& caption, const std::string& prompt1, const std::string& prompt2,
                               std::string& value1, std::string& value2) {
        return dialogs::NewPasswordPrompt(caption, prompt1, prompt2, value1, value2, '*');
    };
    env.messageBox = [this](const std::string& text, const std::string& caption, unsigned flags) {
        application_.MessageBox(text, caption, flags);
    };
    if (service_.installed) {
        env.sendToService = service::SendSettingsRequest;
        if (!settingsFromService_)
            settingsFromService_ = std::make_unique<SettingsFromService>(settingsFileName_, env.sendToService);
        env.files = *settingsFromService_;
    }
    // The program starts on Windows 7 and later only (it imports bcrypt.dll): always NT.
    env.windowsNt = true;
    return env;
}

AccessLogEnvironment ConfigWindow::LogEnvironment()
{
    AccessLogEnvironment env;
    env.logFileName = logFileName_;
    env.logProfile = currentProfile_;
    if (service_.installed)
        env.sendToService = service::SendSettingsRequest;
    env.applicationTitle = application_.Title();
    env.messageBox = [this](const std::string& text, const std::string& caption, unsigned flags) {
        return application_.MessageBox(text, caption, flags);
    };
    env.showLogLines = [this](const std::vector<std::string>& lines) { logEdit_->SetLines(lines); };
    return env;
}

TimeRestrictionCalls ConfigWindow::MonitorCalls()
{
    TimeRestrictionCalls calls;
    calls.setSystemClock = lock::SetSystemClock;
    calls.postLock = [this] { PostMessageW(Handle(), lockMessage_, kLockRequest, 0); };
    // Another account's session goes on: this one ends, Windows does not.
    calls.requestShutdown = [this] {
        lock::RequestShutdown(application_,
                              platform::OtherSessionsLoggedOn() ? lock::Ending::Session : lock::Ending::Windows);
    };
    calls.trayIconActive = [this] { return trayIcon_.Active(); };
    calls.trayWindowExists = [] { return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr; };
    calls.activateTrayIcon = [this] { trayIcon_.SetActive(true); };
    calls.warnHoursEnding = [this](const std::string& text) {
        trayIcon_.ShowBalloon(application_.Title(), text);
        notice_.Show(text, kNoticeLifetimeMs);
        ShowTimeLeft();
    };
    if (service_.timeLeft)
        calls.serviceTimeLeft = [this] { return service_.timeLeft(0); };
    calls.setTimerEnabled = [this](bool enabled) {
        if (enabled)
            mainTimer_.Start();
        else
            mainTimer_.Stop();
    };
    return calls;
}

// ---- The record and the controls

void ConfigWindow::ShowRecord()
{
    const Settings& s = model_->Record();
    // Only what differs is set again, so an edit in progress keeps its caret.
    if (timeOutEdit_->Text() != s.timeOutText)
        timeOutEdit_->SetText(s.timeOutText);
    powerModeGroup_->SetSelectedIndex(s.powerMode);
    lockStyleGroup_->SetSelectedIndex(s.lockStyle);
    startUpCheck_->SetChecked(s.startUp);
    shutDownCheck_->SetChecked(s.shutDown);
    if (scrollTextEdit_->Lines() != s.scrollText)
        scrollTextEdit_->SetLines(s.scrollText);
    logCheck_->SetChecked(s.logFile);

    if (!s.adminTabVisible && pages_->ActivePage() == AdminPage)
        pages_->SetActivePage(GeneralPage);
    pages_->SetTabVisible(AdminPage, s.adminTabVisible);
    if (profileCombo_->Items() != s.profileNames)
        profileCombo_->SetItems(s.profileNames);
    int selected = -1;
    for (std::size_t i = 0; i < s.profileSections.size(); ++i) {
        if (s.profileSections[i] == s.selectedProfile)
            selected = static_cast<int>(i);
    }
    if (profileCombo_->SelectedIndex() != selected)
        profileCombo_->SetSelectedIndex(selected);
    // Who acts as the administrator, where the administrator is chosen.
    adminOnlyCheck_->SetToolTip(s.administratorText);
    // A day without its own window shows the one window it runs on.
    const int day = dayCombo_->SelectedIndex() - 1;
    const DayHours own = day < 0 ? DayHours{} : s.selectedWeek[static_cast<std::size_t>(day)];
    const double start = own.own ? std::floor(s.hoursStart) + own.start : s.hoursStart;
    const double stop = own.own ? std::floor(s.hoursStop) + own.stop : s.hoursStop;
    if (hoursStartPicker_->DateTime() != start)
        hoursStartPicker_->SetDateTime(start);
    if (hoursStopPicker_->DateTime() != stop)
        hoursStopPicker_->SetDateTime(stop);
    noUseCheck_->SetChecked(own.own && own.noUse);
    const int minutes = s.selectedAllowance[static_cast<std::size_t>(day < 0 ? 0 : day)];
    if (allowanceEdit_->Text() != std::to_string(minutes))
        allowanceEdit_->SetText(std::to_string(minutes));
    timeLimitCheck_->SetChecked(s.timeLimit);
    adminOnlyCheck_->SetChecked(s.adminOnly);
    bootKeysCheck_->SetChecked(s.bootKeysDisabled);
    bootMenuCheck_->SetChecked(s.bootMenu);
    userValidationCheck_->SetChecked(s.userValidation);
    if (hotKeyField_->Value() != s.hotKey)
        hotKeyField_->SetValue(s.hotKey);
    EnableAdminPage();
}

bool ConfigWindow::AdminPageOpen() const
{
    return IsWindowVisible(Handle()) && !lock::LockRunning() && model_->Record().adminTabVisible &&
           pages_->ActivePage() == AdminPage;
}

void ConfigWindow::EnableAdminPage()
{
    const Settings& s = model_->Record();
    const bool open = AdminPageOpen();
    profileCombo_->SetEnabled(open);
    profilePasswordButton_->SetEnabled(open && s.selectedPasswordEnabled);
    hoursStartPicker_->SetEnabled(open && s.hoursEnabled);
    hoursStopPicker_->SetEnabled(open && s.hoursEnabled);
    timeLimitCheck_->SetEnabled(open && s.timeLimitEnabled);
    dayCombo_->SetEnabled(open && s.hoursEnabled);
    noUseCheck_->SetEnabled(open && s.hoursEnabled && dayCombo_->SelectedIndex() > 0);
    allowanceEdit_->SetEnabled(open && s.hoursEnabled);
    adminOnlyCheck_->SetEnabled(open);
    bootKeysCheck_->SetEnabled(open && s.bootOptionsEnabled);
    bootMenuCheck_->SetEnabled(open && s.bootOptionsEnabled);
    userValidationCheck_->SetEnabled(open && s.userValidationEnabled);
    hotKeyField_->SetEnabled(open);
}

void ConfigWindow::RunModel(void (SettingsModel::*handler)())
{
    try {
        ((*model_).*handler)();
    } catch (const std::exception& e) {
        ShowRecord();
        application_.HandleException(e);
        return;
    }
    ShowRecord();
}

void ConfigWindow::Modified() { RunModel(&SettingsModel::MarkModified); }

// ---- Messages

// A broadcast of the lock message reaches this window itself: HWND_BROADCAST goes to every
// top-level window, owned ones included, so it must not also be handed on from the
// application's window, or each request would run twice.
LRESULT ConfigWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Asked whether the session may end: yes, and nothing ends until it does.
    if (message == WM_QUERYENDSESSION)
        return TRUE;
    if (message == WM_ENDSESSION) {
        if (wParam)
            EndRun();
        return 0;
    }
    if (message == WM_POWERBROADCAST && (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND)) {
        if (monitor_)
            monitor_->Resumed();
        return TRUE;
    }
    if (lockHotKey_.HandleMessage(message, wParam, lParam))
        return ui::Form::HandleMessage(message, wParam, lParam);
    if (lock::LockRunning() && IgnoredWhileLocked(message, wParam, lockMessage_))
        return 0;
    // Another program's close request, or the close box: the window hides, the program runs on.
    if (message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam == SC_MINIMIZE || wParam == SC_CLOSE))) {
        if (IsWindowVisible(Handle()))
            ToggleWindow(WindowChange::Toggle);
        return 0;
    }
    if (lockMessage_ != 0 && message == lockMessage_) {
        switch (wParam) {
        case kShowRequest:
            if (!IsWindowVisible(Handle()))
                ToggleWindow(WindowChange::Toggle);
            return 0;
        case kLockRequest: RunLock(); return 0;
        case kAboutRequest: dialogs::ShowAboutBox(); return 0;
        }
        return ui::Form::HandleMessage(message, wParam, lParam);
    }
    if (mainTimer_.HandleMessage(message, wParam, lParam) || minuteTimer_.HandleMessage(message, wParam, lParam))
        return 0;
    if (trayIcon_.HandleMessage(message, wParam, lParam))
        return 0;
    return ui::Form::HandleMessage(message, wParam, lParam);
}

void ConfigWindow::EndRun()
{
    // The session ends: a running lock ends with the desktop left hidden, and the run ends.
    lock::EndRunningLock();
    Hide();
    application_.Quit();
}

void ConfigWindow::RunLock()
{
    const Settings& s = model_->Record();
    // The field takes five digits at most, so the number always converts; should a pasted
    // text still fail, the lock runs without the monitor time-out rather than not at all.
    // A value typed but not yet left is held to the field's range here too.
    std::uint32_t timeOut = 0;
    try {
        timeOut = static_cast<std::uint32_t>(store::ParseInt(TimeOutInRange(s.timeOutText)));
    } catch (const store::ConversionError&) {
    }
    lock::LockLoopOptions loop;
    loop.passwordAccepted = [this](lock::AcceptedPassword whose, const std::string& stored, const std::string& typed) {
        model_->PasswordVerified(whose == lock::AcceptedPassword::Profile ? PasswordOwner::Profile
                                                                          : PasswordOwner::Administrator,
                                 stored, typed);
    };
    lock::LockRequest request;
    request.picture = &picture_->Picture();
    // The lock screen names the account; a SID says nothing to the one at the keyboard.
    request.profileName = account_.sid.empty() ? currentProfile_ : currentUserName_;
    request.password = s.lockPassword;
    request.shutdownAllowed = s.shutDown;
    request.scrollLines = s.scrollText;
    request.timeOut = timeOut;
    request.powerMode = s.powerMode - 1;
    request.writeLog = [this](const std::string& line) { log_->WriteLogLine(line); };
    request.checkWithService = service_.check;
    if (service_.timeLeft) {
        request.grantMoreTime = [this](int minutes) {
            const std::optional<std::int64_t> left = service_.timeLeft(minutes);
            if (!left || *left == 0)
                return false;
            // The next tick ends the grace with the service's word; the icon says so now.
            monitor_->Tick();
            ReportLockState();
            return true;
        };
    }
    const bool first = !lock::LockRunning();
    if (first)
        ReportState(RunState::Locked);
    lock::RunLockScreen(request, lockState_, loop);
    // A lock ended by a shutdown or the session's end, not by the password, is not reported
    // unlocked: a copy started after it locks again.
    if (first && !application_.QuitRequested())
        ReportLockState();
    if (!application_.QuitReceived())
        lock::PrepareLockScreen(lockState_, application_);
}

void ConfigWindow::ReportLockState() { ReportState(lock::LockRunning() ? RunState::Locked : RunState::Unlocked); }

void ConfigWindow::ReportState(RunState run)
{
    if (!service_.report)
        return;
    service::ClientReport state;
    state.locked = run == RunState::Locked;
    state.hoursOut = lockState_.timeExpired;
    state.graceLeftMs = monitor_->GraceLeftMs();
    state.exiting = run == RunState::Exiting;
    service::ClientReport sent;
    if (reports_.Next(state, sent))
        service_.report(sent);
}

// ---- Lock requests

void ConfigWindow::RequestLock()
{
    // A lock runs: nothing to ask for, and no screen saver or box to start under it.
    if (lock::LockRunning())
        return;
    if (model_->Record().lockStyle == 0) {
        // Posted, so that the menu, the hot key or the tray icon returns before the lock starts.
        PostMessageW(Handle(), lockMessage_, kLockRequest, 0);
        return;
    }
    if (platform::ScreenSaverActive()) {
        PostMessageW(application_.Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 0);
        return;
    }
    ExplainScreenSaver();
}

void ConfigWindow::RequestMonitorStandBy()
{
    if (model_->Record().lockStyle == 0 || platform::ScreenSaverActive()) {
        PostMessageW(application_.Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 1);
        application_.PumpMessages();
        RequestLock();
        return;
    }
    ExplainScreenSaver();
}

void ConfigWindow::ExplainScreenSaver()
{
    application_.MessageBox(kScreenSaverHint, "Information", MB_ICONINFORMATION);
    platform::RunCommandLine(kDisplaySettings);
}

// ---- Hiding and showing

void ConfigWindow::ToggleWindow(WindowChange change)
{
    const bool show = (change == WindowChange::Toggle) != (IsWindowVisible(Handle()) != FALSE);
    if (!show) {
        ShowWindow(Handle(), SW_HIDE);
        if (windowState_ != WindowState::Minimized) {
            savedWindowState_ = windowState_;
            windowState_ = WindowState::Minimized;
        }
        EnableWindow(Handle(), FALSE);
        EnableAdminPage();
        hideShowAction_->imageIndex = kImageConfigure;
        trayPopup_->SetItemCaption(*hideShowAction_, "Configure");
        return;
    }

    // A copy: the upgrade below replaces the record's value.
    const std::string password = model_->Record().lockPassword;
    std::string verified;
    if (!password.empty()) {
        bool right = false;
        if (service_.check) {
            // The service counts and logs these tries as the lock screen's.
            right = dialogs::CheckPassword(application_.Title(), "Enter password:", [&](const std::string& typed) {
                std::string refusal = lock::RefusalOf(service_.check(typed));
                if (refusal.empty())
                    verified = typed;
                return refusal;
            });
        } else {
            right = dialogs::CheckPassword(application_.Title(), "Enter password:", password,
                                           [&](const std::string& typed) { verified = typed; });
        }
        if (!right)
            return;
    }
    EnableWindow(Handle(), TRUE);
    windowState_ = savedWindowState_;
    ShowWindow(Handle(), windowState_ == WindowState::Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    if (IsIconic(application_.Handle())) {
        application_.Restore();
    } else {
        BringWindowToTop(Handle());
        // The application's window is never shown here: activating it would take the
        // focus from this one, so this window is the one brought forward.
        lock::ActivateWindow(Handle(), lock::WindowSwitch::AsAltTab);
    }
    EnableAdminPage();
    hideShowAction_->imageIndex = kImageHide;
    trayPopup_->SetItemCaption(*hideShowAction_, "Hide");
    // After the window is up, so that a failed write is reported over it.
    if (!verified.empty())
        model_->PasswordVerified(PasswordOwner::Profile, password, verified);
}

void ConfigWindow::ShowTrayMenu(POINT at)
{
    // The menu closes on a click elsewhere only while its owner is in the foreground.
    SetForegroundWindow(Handle());
    trayPopup_->Refresh();
    ui::Action* chosen = trayPopup_->Track(Handle(), at);
    PostMessageW(Handle(), WM_NULL, 0, 0);
    if (chosen)
        chosen->Invoke();
}

// ---- Hot key and status bar

// A hot key typed and saved at once never left its field: the save takes what the field holds.
void ConfigWindow::SaveSettings()
{
    if (AdminPageOpen())
        RegisterLockHotKey(HotKeySource::Edited);
    RunModel(&SettingsModel::SaveSettings);
}

void ConfigWindow::RegisterLockHotKey(HotKeySource source)
{
    // The field is read only for an edit on the open Admin page; a load registers the record's.
    if (source == HotKeySource::Edited)
        model_->Record().hotKey = hotKeyField_->Value();
    const std::uint16_t value = model_->Record().hotKey;
    lockHotKey_.Register(platform::HotKeyModifiers(value), value & platform::kKeyMask);
    if (value == lastHotKey_)
        return;
    lastHotKey_ = value;
    lockAction_->caption = "Vardex  " + platform::HotKeyText(value);
    if (source == HotKeySource::Edited)
        Modified();
}

void ConfigWindow::UpdateStatusBar()
{
    const Settings& s = model_->Record();

    // Called after every change of the modified state: Apply and Cancel follow it here.
    saveAction_->enabled = s.modified;
    reloadAction_->enabled = s.modified;
    toolBar_->Refresh();

    statusBar_->SetPanelText(1, saveAction_->enabled ? "Yes" : "No");
    statusBar_->SetPanelText(3, s.lockPassword.empty() ? "Disable" : "Enable");
    statusBar_->SetPanelText(7, currentUserName_);
    ShowTimeLeft();
}

void ConfigWindow::ShowTimeLeft()
{
    const Settings& s = model_->Record();
    const std::string left = monitor_ ? TimeLeftText(monitor_->TimeLeftMs()) : std::string();
    trayIcon_.SetHint(left.empty() ? application_.Title() : application_.Title() + ": " + left);
    const std::string shown = !s.currentTimeLimit ? "Off" : left.empty() ? "On" : "On, " + left;
    if (statusBar_->PanelText(5) == shown)
        return;
    statusBar_->SetPanelText(5, shown);
    FitStatusBar();
}

// ---- Exit, About, web and help

void ConfigWindow::ConfirmExit()
{
    if (model_->Record().currentTimeLimit) {
        application_.MessageBox(kTimeLimitExit, "Warning", MB_ICONWARNING);
        return;
    }
    if (application_.MessageBox("Exit " + application_.Title() + "?", "Confirmation", MB_OKCANCEL | MB_ICONQUESTION) ==
        IDOK) {
        // The one end the service lets be.
        ReportState(RunState::Exiting);
        Hide();
        application_.Quit();
    }
}

void ConfigWindow::RequestAbout() { PostMessageW(Handle(), lockMessage_, kAboutRequest, 0); }

void ConfigWindow::ShowHelpContents() { platform::ShowHelp(Handle(), helpFile_, HELP_FINDER, 0); }

void ConfigWindow::ShowHelpOnHelp() { platform::ShowHelp(Handle(), helpFile_, HELP_CONTEXT, kHelpContext); }

}  // namespace config
