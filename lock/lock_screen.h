// LockScreen, the lock screen: a black, borderless, maximized, topmost tool window built in
// code. It is the Win32 view of LockScreenLogic, which makes its decisions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lock/lock_screen_logic.h"
#include "platform/win32/ui/controls.h"
#include "platform/win32/ui/form.h"
#include "platform/win32/ui/image.h"
#include "platform/win32/ui/scrolling_text_panel.h"

namespace lock {


// How a lock ended: the right password, or the application ending (the desktop then stays
// hidden). None while it runs.
enum class LockResult { None, Unlocked, ApplicationEnding };

class LockScreen : public ui::Form, private LockScreenView {
public:
    // Built hidden; Show shows it maximized. The state must outlive the lock screen.
    explicit LockScreen(const LockState& state, ui::Application& application = ui::App());
    // Waits for a check still asked.
    ~LockScreen() override;

    // Where the Vardex service checks the passwords: each try is asked on a thread of its
    // own, so that the screen paints and the lock's loop goes on while the service hashes; the
    // answer comes back to this window's thread as a message. None: checked here.
    void SetServiceCheck(ServiceCheck check);

    // The decisions, and the fields the driver sets before showing the form.
    LockScreenLogic& Logic() { return logic_; }
    const LockScreenLogic& Logic() const { return logic_; }

    // The form font's average letter width and text height: the layout's units.
    int baseX = 0;
    int baseY = 0;

    // The controls, in creation (and tab) order of the edit and the buttons.
    ui::Label* titleLabel = nullptr;
    ui::Label* profileLabel = nullptr;
    ui::Label* promptLabel = nullptr;
    ui::Label* versionLabel = nullptr;
    ui::Edit* passwordEdit = nullptr;
    ui::Button* unlockButton = nullptr;
    ui::Button* shutDownButton = nullptr;
    // The choices of more time, shown in the password's row after the administrator's password
    // at the hours' end.
    ui::Button* moreTimeButtons[3] = {};
    ui::Image* pictureImage = nullptr;
    ui::ScrollingTextPanel* scrollPanel = nullptr;

    // Brings the window to the top and the foreground.
    void KeepInFront();
    // While held, a move, resize, hide or lowering from outside is refused as it comes
    // (WM_WINDOWPOSCHANGING); the lock's own covering passes.
    void SetHeld(bool held) { held_ = held; }
    // Built ahead of its lock, it refuses to be shown until made showable.
    void SetShowable(bool showable) { showable_ = showable; }
    // Whether the window heard of anything done to it (its position, style, visibility,
    // activation, the displays) since the last call: then CoversScreen is worth asking.
    bool Disturbed() const { return disturbed_; }
    bool TakeDisturbed()
    {
        const bool was = disturbed_;
        disturbed_ = false;
        return was;
    }
    // No visible window of another program lies above it: one raised without taking the
    // foreground sends the window nothing.
    bool NothingForeignAbove() const;
    // Visible, not minimized, maximized and topmost over every monitor as they were when it
    // was last laid out, with no window of another program shown above it: what the lock
    // must stay.
    bool CoversScreen() const;
    // Makes it so again after another program hid, minimized, restored, moved, resized,
    // lowered or covered it, laying it out anew first when the displays changed.
    void CoverScreen();
    // Places the controls on the primary monitor of the monitors as they are now (through
    // CurrentSystemCalls().listMonitors) and takes their whole rectangle for the window's.
    void LayOut();
    // Laid out again only if the displays changed since the last layout.
    void LayOutIfDisplaysChanged();
    // What the window covers, in screen coordinates, and where its layout lies in it.
    const Cover& CurrentCover() const { return cover_; }
    // The driver's loop runs while this is None.
    LockResult Result() const { return result_; }
    void SetResult(LockResult result) { result_ = result; }
    // The once-per-tick work.
    void LockStep() { logic_.LockStep(); }
    void SetMonitorPower(std::int32_t mode) { logic_.SetMonitorPower(mode); }

    // The handlers.
    void KeyPressed(WPARAM key);
    void NoteActivity();
    void TryUnlock();
    void PressShutDown();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetPrompt(const std::string& text, TextColour colour) override;
    void SetShutDownColour(TextColour colour) override;
    void ClearPassword() override;
    void SetPasswordEntry(PasswordEntry entry) override;
    void ShowWarning(const std::vector<std::string>& lines) override;
    void PlayAlarm(const std::string& file, AlarmPlay how) override;
    void PostMonitorPower(std::int32_t mode) override;
    void RequestShutdown() override;
    void Unlock() override;
    void OfferMoreTime(bool shown) override;

    // What the system says of its displays; a change means they need a new layout.
    struct Displays {
        int left, top, width, height, monitors, primaryWidth, primaryHeight;
        bool operator==(const Displays& o) const;
    };
    static Displays DisplaysNow();
    void RefuseDisplacement(WINDOWPOS& pos) const;
    void ReadDisplays();

    void AskService(const std::string& typed);

    LockScreenLogic logic_;
    ServiceCheck serviceCheck_;
    std::thread asking_;
    std::mutex answerMutex_;
    std::optional<service::CheckAnswer> answer_;
    LockResult result_ = LockResult::None;
    Cover cover_;
    Displays displays_{};
    bool held_ = false;
    bool showable_ = true;
    bool disturbed_ = true;
};

}  // namespace lock
