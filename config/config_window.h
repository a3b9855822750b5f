// The configuration window, which is also the program's receiver of requests. It
// owns the tray icon, the lock hot key and the main timer, turns every lock request into one
// lock message code 1 to itself, and runs the lock from the handler of that message.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/access_log.h"
#include "config/settings_model.h"
#include "config/time_restriction.h"
#include "lock/lock_screen_logic.h"
#include "lock/lock_state.h"
#include "platform/win32/ui/actions.h"
#include "platform/win32/ui/bars.h"
#include "platform/win32/ui/choice_controls.h"
#include "platform/win32/ui/form.h"
#include "platform/win32/ui/hot_key.h"
#include "platform/win32/ui/image.h"
#include "platform/win32/ui/notice_window.h"
#include "platform/win32/ui/pickers.h"
#include "platform/win32/ui/text_controls.h"
#include "platform/win32/ui/timer.h"
#include "platform/win32/ui/tray_icon.h"
#include "service/client/state_reports.h"
#include "service/protocol.h"

namespace config {

// The codes of "Vdxms01", the program's lock message, in wParam.
enum LockMessageCode : WPARAM { kShowRequest = 0, kLockRequest = 1, kAboutRequest = 2 };

// Whether the Vardex service is registered (then the settings and logs are its to write) and,
// where it started this copy, what it asked of it and where its state goes. Empty without it.
struct ServiceTie {
    bool installed = false;
    service::StartOrder order;
    std::function<void(const service::ClientReport&)> report;
    // The service's check of a typed password, from any thread; none without the service.
    lock::ServiceCheck check;
    // The service's time left today after granting that many more minutes (0: none); none
    // without the service.
    std::function<std::optional<std::int64_t>(int grantMinutes)> timeLeft;
};

constexpr int HotKeyId = 4097;
constexpr UINT_PTR kMainTimerId = 1;
constexpr UINT_PTR kMinuteTimerId = 2;

class ConfigWindow : public ui::Form {
public:
    // Made hidden, with the settings loaded, the hot key registered and the timer running; may
    // post a lock. lockMessage: "Vdxms01" as registered.
    // service: the start order is followed (a lock at once, the hours' grace resumed).
    ConfigWindow(ui::Application& application, UINT lockMessage, ServiceTie service = {});
    // Stops the timer and gives the hot key back.
    ~ConfigWindow() override;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    enum class WindowState { Normal, Minimized, Maximized };
    enum Page { GeneralPage, ScrollTextPage, LogFilePage, AdminPage };

    // Building the window (config_window_layout.cpp).
    void CreateActions();
    void CreateMenus();
    void CreateControls();
    void CreateGeneralPage();
    void CreateScrollTextPage();
    void CreateLogFilePage();
    void CreateAdminPage();
    // Puts the control on the page at a place in pixels at 120 dpi, which LayOut scales.
    // Below zero, a top counts from the page's bottom, a width or height is the page's less it.
    void PlaceOnPage(Page page, ui::Control& control, int left, int top, int width, int height);
    // The bars, the pages and every control placed at the window's DPI, in its fonts.
    void LayOut();
    // Moved to a monitor of that DPI: fonts made for it and everything laid out again.
    void ChangeDpi(int dpi);
    void BindCheckBox(ui::CheckBox& box, bool Settings::*field, Page page);
    // The administrator's own page is in front of the shown window: only then do its controls
    // take input and their notifications reach the record. Another program can send them
    // notifications and set their values while the window is hidden.
    bool AdminPageOpen() const;
    // Its controls enabled as the record allows while it is open, all disabled otherwise.
    void EnableAdminPage();
    int Scaled(int pixelsAt120Dpi) const;
    static LOGFONTW FontAt(const char* face, int heightAt120Dpi, int dpi);

    SettingsEnvironment ModelEnvironment();
    AccessLogEnvironment LogEnvironment();
    TimeRestrictionCalls MonitorCalls();

    // The session ends.
    void EndRun();
    // Tells the service the state when it changed. Exiting: the user confirmed the exit.
    enum class RunState { Unlocked, Locked, Exiting };
    void ReportState(RunState state);
    // Locked while a lock runs, else unlocked.
    void ReportLockState();

    // The settings record shown in the controls, and each control's edit into the record.
    void ShowRecord();
    void Modified();
    void RunModel(void (SettingsModel::*handler)());

    // Handlers.
    void RequestLock();
    void RequestMonitorStandBy();
    // Toggle: a shown window hides, a hidden one shows; Keep: the window keeps its state.
    enum class WindowChange { Keep, Toggle };
    void ToggleWindow(WindowChange change);
    // Edited: the user changed the field, so the settings are marked modified.
    enum class HotKeySource { Settings, Edited };
    void RegisterLockHotKey(HotKeySource source);
    void SaveSettings();
    void UpdateStatusBar();
    void ShowTimeLeft();
    // The status bar's panels as wide as their texts.
    void FitStatusBar();
    void ConfirmExit();
    void RequestAbout();
    void ShowHelpContents();
    void ShowHelpOnHelp();
    void RunLock();
    void ExplainScreenSaver();
    void ShowTrayMenu(POINT at);

    ui::Application& application_;
    const UINT lockMessage_;
    // Fed by the model and the monitor, read by each lock.
    lock::LockState lockState_;
    // Who runs the program and where its files lie: fixed when the window is made.
    std::string currentUserName_;
    std::string currentProfile_;
    platform::Account account_;  // this process's; an empty SID on the 9x family
    std::string settingsFileName_;
    std::string logFileName_;
    // The Vardex service is installed: it writes the settings and the logs in its data folder.
    // Where the service keeps the settings file: the model reads it through the service.
    std::unique_ptr<SettingsFromService> settingsFromService_;
    std::unique_ptr<SettingsModel> model_;
    std::unique_ptr<TimeRestrictionMonitor> monitor_;
    std::unique_ptr<AccessLog> log_;
    ui::TrayIcon trayIcon_;
    ui::Timer mainTimer_;
    // The time left, shown in the icon's hint and the status bar, once a minute.
    ui::Timer minuteTimer_;
    ui::NoticeWindow notice_;
    ui::HotKey lockHotKey_;
    std::unique_ptr<ui::Font> font_;
    std::unique_ptr<ui::Font> scrollTextFont_;
    // The DPI the controls are laid out for, and where each lies at 120 dpi.
    int layoutDpi_ = 0;
    struct Placement {
        ui::Control* control;
        int left, top, width, height;
    };
    std::vector<Placement> placements_;
    ui::ImageList menuImages_;
    ui::CommandTable actions_;
    std::unique_ptr<ui::Menu> mainMenu_;
    std::unique_ptr<ui::Menu> trayPopup_;
    std::string helpFile_;
    ServiceTie service_;
    service::StateReports reports_;

    std::uint16_t lastHotKey_ = 0;
    WindowState windowState_ = WindowState::Normal;
    WindowState savedWindowState_ = WindowState::Normal;

    // Actions.
    ui::Action* hideShowAction_ = nullptr;
    ui::Action* lockAction_ = nullptr;
    ui::Action* standByAction_ = nullptr;
    ui::Action* reloadAction_ = nullptr;
    ui::Action* saveAction_ = nullptr;
    ui::Action* exitAction_ = nullptr;
    ui::Action* homePageAction_ = nullptr;
    ui::Action* productsAction_ = nullptr;
    ui::Action* mailAction_ = nullptr;
    ui::Action* helpContentsAction_ = nullptr;
    ui::Action* helpOnHelpAction_ = nullptr;
    ui::Action* aboutAction_ = nullptr;

    // Controls, owned by the form.
    ui::ToolBar* toolBar_ = nullptr;
    ui::TabControl* pages_ = nullptr;
    ui::StatusBar* statusBar_ = nullptr;
    ui::Button* passwordButton_ = nullptr;
    ui::UpDownEdit* timeOutEdit_ = nullptr;
    ui::RadioGroup* powerModeGroup_ = nullptr;
    ui::Image* picture_ = nullptr;
    ui::RadioGroup* lockStyleGroup_ = nullptr;
    ui::CheckBox* startUpCheck_ = nullptr;
    ui::CheckBox* shutDownCheck_ = nullptr;
    ui::MultiLineEdit* scrollTextEdit_ = nullptr;
    ui::MultiLineEdit* logEdit_ = nullptr;
    ui::Button* clearLogButton_ = nullptr;
    ui::CheckBox* logCheck_ = nullptr;
    ui::ComboBox* profileCombo_ = nullptr;
    ui::Button* profilePasswordButton_ = nullptr;
    ui::TimePicker* hoursStartPicker_ = nullptr;
    ui::TimePicker* hoursStopPicker_ = nullptr;
    ui::CheckBox* timeLimitCheck_ = nullptr;
    // The week: the day the pickers edit ("Every day": the one window), that day's "no use",
    // and the minutes of use a day.
    ui::ComboBox* dayCombo_ = nullptr;
    ui::CheckBox* noUseCheck_ = nullptr;
    ui::UpDownEdit* allowanceEdit_ = nullptr;
    ui::CheckBox* adminOnlyCheck_ = nullptr;
    ui::CheckBox* bootKeysCheck_ = nullptr;
    ui::CheckBox* bootMenuCheck_ = nullptr;
    ui::CheckBox* userValidationCheck_ = nullptr;
    ui::HotKeyField* hotKeyField_ = nullptr;
};

}  // namespace config
