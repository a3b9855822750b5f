// TVardexForm, the lock screen: a black, borderless, maximized, topmost tool window built in
// code. It is the Win32 view of LockScreenLogic, which makes its decisions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lock/lock_screen_logic.h"
#include "platform/win32/ui/controls.h"
#include "platform/win32/ui/form.h"
#include "platform/win32/ui/image.h"
#include "platform/win32/ui/secret_panel.h"

namespace lock {

extern const char kLockScreenClass[];  // "TVardexForm"

class TVardexForm : public ui::Form, private LockScreenView {
public:
    // Built hidden; Show shows it maximized.
    explicit TVardexForm(ui::Application& application = ui::App());

    // The decisions, and the fields the driver sets before showing the form.
    LockScreenLogic& Logic() { return logic_; }
    const LockScreenLogic& Logic() const { return logic_; }

    // The form font's average letter width and text height: the layout's units.
    int BaseX = 0;
    int BaseY = 0;

    // The controls, in creation (and tab) order of the edit and the buttons.
    ui::Label* TitleLabel = nullptr;
    ui::Label* ProfileLabel = nullptr;
    ui::Label* PromptLabel = nullptr;
    ui::Label* VersionLabel = nullptr;
    ui::Edit* PasswordEdit = nullptr;
    ui::Button* UnLockBtn = nullptr;
    ui::Button* ShutDownBtn = nullptr;
    ui::Image* PictureImage = nullptr;
    ui::SecretPanel* ScrollPanel = nullptr;

    // Brings the window to the top and the foreground, and keeps the driver's loop going.
    void KeepInFront();
    // Visible, not minimized, maximized and topmost over the whole screen, with no window of
    // another program shown above it: what the lock must stay.
    bool CoversScreen() const;
    // Makes it so again after another program hid, minimized, restored, moved, resized,
    // lowered or covered it.
    void CoverScreen();
    // The once-per-tick work.
    void LockStep() { logic_.LockStep(); }
    void SetMonitorPower(std::int32_t mode) { logic_.SetMonitorPower(mode); }

    // The handlers.
    void FormKeyDown(WPARAM key);
    void ControlMouseMove();
    void UnLockBtnClick();
    void ShutDownBtnClick();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetPrompt(const std::string& text, TextColour colour) override;
    void SetShutDownColour(TextColour colour) override;
    void ClearPassword() override;
    void ShowWarning(const std::vector<std::string>& lines) override;
    void PlayAlarm(const std::string& file, AlarmPlay how) override;
    void PostMonitorPower(std::int32_t mode) override;
    void RequestShutdown() override;
    void Unlock() override;

    LockScreenLogic logic_{*this};
};

}  // namespace lock
