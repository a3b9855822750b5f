// Unit Main: the configuration window, which is also the program's receiver of requests. It
// owns the tray icon, the lock hot key and the main timer, turns every lock request into one
// LockMessage code 1 to itself, and runs the lock from the handler of that message.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "config/access_log.h"
#include "config/settings_model.h"
#include "config/time_restriction.h"
#include "platform/win32/ui/actions.h"
#include "platform/win32/ui/bars.h"
#include "platform/win32/ui/choice_controls.h"
#include "platform/win32/ui/form.h"
#include "platform/win32/ui/image.h"
#include "platform/win32/ui/pickers.h"
#include "platform/win32/ui/text_controls.h"
#include "platform/win32/ui/tray_icon.h"

namespace config {

// "Vdxms01", registered at start; its code travels in wParam.
extern UINT LockMessage;
enum LockMessageCode : WPARAM { kShowRequest = 0, kLockRequest = 1, kAboutRequest = 2 };

extern std::string CurrentUserName;
extern std::string CurrentProfile;
extern std::string SettingsFileName;
extern std::string LogFileName;

constexpr int HotKeyId = 4097;
constexpr UINT_PTR kMainTimerId = 1;

class TMainForm : public ui::Form {
public:
    // FormCreate: hidden, settings loaded, hot key registered, timer running; may post a lock.
    explicit TMainForm(ui::Application& application);
    // FormDestroy.
    ~TMainForm() override;

protected:
    // WndProc.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    enum class WindowState { Normal, Minimized, Maximized };
    enum Page { GeneralPage, ScrollTextPage, LogFilePage, AdminPage };

    // Building the window (main_form_layout.cpp).
    void CreateActions();
    void CreateMenus();
    void CreateControls();
    void CreateGeneralPage(const RECT& page);
    void CreateScrollTextPage(const RECT& page);
    void CreateLogFilePage(const RECT& page);
    void CreateAdminPage(const RECT& page);
    void PlaceOnPage(Page page, ui::Control& control, const RECT& pageRect, int left, int top, int width,
                     int height);
    void BindCheckBox(ui::CheckBox& box, bool Settings::*field);
    int Scaled(int pixelsAt120Dpi) const;
    static LOGFONTA FontAt(const char* face, int heightAt120Dpi);

    SettingsEnvironment ModelEnvironment();
    AccessLogEnvironment LogEnvironment();
    TimeRestrictionCalls MonitorCalls();

    // The settings record shown in the controls, and each control's edit into the record.
    void ShowRecord();
    void Modified();
    void RunModel(void (SettingsModel::*handler)());

    // Handlers.
    void ActionSetVardexExecute();
    void ActionSetVardexStandByExecute();
    void ActionHideShowExecute(bool hasSender);
    void SetVardexHotKey(bool hasSender);
    void ActionSetStatusBarExecute();
    void ActionExitExecute();
    void ActionAboutExecute();
    void ActionHlpContentsExecute();
    void ActionHlpHelpExecute();
    void RunLock();
    void ExplainScreenSaver();
    void TrayRightClick(POINT at);

    ui::Application& application_;
    std::unique_ptr<SettingsModel> model_;
    std::unique_ptr<TimeRestrictionMonitor> monitor_;
    std::unique_ptr<AccessLog> log_;
    ui::TrayIcon trayIcon_;
    ui::Font font_;
    ui::Font memoFont_;
    ui::ImageList menuImages_;
    ui::ActionList actions_;
    std::unique_ptr<ui::Menu> mainMenu_;
    std::unique_ptr<ui::Menu> trayPopup_;
    std::string helpFile_;

    std::uint16_t LastHotKey = 0;
    WindowState windowState_ = WindowState::Normal;
    WindowState SavedWindowState = WindowState::Normal;

    // Actions.
    ui::Action* ActionHideShow = nullptr;
    ui::Action* ActionSetVardex = nullptr;
    ui::Action* ActionSetVardexStandBy = nullptr;
    ui::Action* ActionReLoadSettings = nullptr;
    ui::Action* ActionSaveSettings = nullptr;
    ui::Action* ActionExit = nullptr;
    ui::Action* ActionWebHome = nullptr;
    ui::Action* ActionWebProducts = nullptr;
    ui::Action* ActionWebEMail = nullptr;
    ui::Action* ActionHlpContents = nullptr;
    ui::Action* ActionHlpHelp = nullptr;
    ui::Action* ActionAbout = nullptr;

    // Controls, owned by the form.
    ui::ToolBar* ToolBar = nullptr;
    ui::PageControl* PageControl = nullptr;
    ui::StatusBar* StatusBar = nullptr;
    ui::Button* PwdBitBtn = nullptr;
    ui::SpinEdit* TimeOutEdit = nullptr;
    ui::RadioGroup* PowerModeGroup = nullptr;
    ui::Image* Image = nullptr;
    ui::RadioGroup* LockStyleGroup = nullptr;
    ui::CheckBox* StartUpCheckBox = nullptr;
    ui::CheckBox* ShutDownCheckBox = nullptr;
    ui::Memo* ScrollTextMemo = nullptr;
    ui::Memo* LogFileMemo = nullptr;
    ui::Button* BtnClearLog = nullptr;
    ui::CheckBox* LogFileCheckBox = nullptr;
    ui::ComboBox* UsersComboBox = nullptr;
    ui::Button* PwdABitBtn = nullptr;
    ui::TimePicker* LDateTimePicker = nullptr;
    ui::TimePicker* RDateTimePicker = nullptr;
    ui::CheckBox* TimeLimitCheckBox = nullptr;
    ui::CheckBox* AdminCheckBox = nullptr;
    ui::CheckBox* BootKeysCheckBox = nullptr;
    ui::CheckBox* BootMenuCheckBox = nullptr;
    ui::CheckBox* UserValidationCheckBox = nullptr;
    ui::HotKeyField* VardexHotKey = nullptr;
};

}  // namespace config
