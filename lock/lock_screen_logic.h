// The lock screen's decisions: the password check, the red alert countdown, the idle and
// monitor-power counters and the time-restriction warning. Portable: the Win32 form is only
// the view these decisions drive, so they are tested natively.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialog_units.h"
#include "lock/guess_throttle.h"
#include "lock/lock_state.h"
#include "service/protocol.h"

namespace lock {

// The access log writer handed to each lock.
using LogWriter = std::function<void(const std::string& line)>;

extern const char kEnterPasswordText[];      // "Enter lock password:"
extern const char kIncorrectPasswordText[];  // "Incorrect password:"
// The prompt while tries wait: "Incorrect password. Next try in M:SS".
std::string WaitText(std::uint64_t seconds);
extern const char kNoServiceAnswerText[];  // the Vardex service did not answer a check
extern const char kMoreTimeText[];         // "More time for today:"
extern const char kNoMoreTimeText[];       // the service did not grant it
extern const char kAccessPermitted[];      // "Access Permitted"
extern const char kAccessDenied[];         // "Access Denied"
extern const char kAlarmFileName[];        // "alarm.wav", beside the program
extern const char kProfileLabelText[];     // "User profile: "
extern const char kUnLockCaption[];        // "UnLock"
extern const char kShutDownCaption[];      // "Shut Down"
// The four red lines that replace the scroll text once the working hours have run out.
const std::vector<std::string>& WarningLines();

// The lParam of SC_MONITORPOWER that switches the monitor on; the lock's power modes are
// -1 (none), 0, 1 and 2. kWarningPowerMode marks the warning showing: power saving is over.
constexpr std::int32_t kMonitorOn = -1;
constexpr std::int32_t kWarningPowerMode = 3;

// The virtual keys that empty the password field.
constexpr unsigned kKeyEscape = 27;
constexpr unsigned kKeyDelete = 46;

// Colours the view's texts take.
enum class TextColour { Lime, Red, WindowText };

// How the alarm plays: Restart cuts off a sound still playing (SND_ASYNC), Continue lets it
// finish (SND_ASYNC | SND_NOSTOP).
enum class AlarmPlay { Restart, Continue };

enum class PasswordEntry { Closed, Open };

// What the decisions do to the screen, the speaker, the monitor and the run.
class LockScreenView {
public:
    virtual ~LockScreenView() = default;
    virtual void SetPrompt(const std::string& text, TextColour colour) = 0;
    virtual void SetShutDownColour(TextColour colour) = 0;
    virtual void ClearPassword() = 0;
    // Whether the password field takes typing: not while a try has to wait.
    virtual void SetPasswordEntry(PasswordEntry entry) = 0;
    // Stops the scroll text, puts these lines in red in its place and starts it again.
    virtual void ShowWarning(const std::vector<std::string>& lines) = 0;
    virtual void PlayAlarm(const std::string& file, AlarmPlay how) = 0;
    // Posts SC_MONITORPOWER with this lParam to the application's window.
    virtual void PostMonitorPower(std::int32_t mode) = 0;
    virtual void RequestShutdown() = 0;
    // The password was accepted: the lock ends unlocked.
    virtual void Unlock() = 0;
    // At the hours' end, after the administrator's password: the choice of more time for
    // today in place of the password field (shown), or the password field back.
    virtual void OfferMoreTime(bool shown) = 0;
};

// The monitor-power count for a time-out in seconds: one main-timer tick is 3 s.
std::uint32_t PowerSaveTicksFor(std::uint32_t timeOutSeconds);

// Whose password a check accepted.
enum class AcceptedPassword { Profile, Administrator };

// The Vardex service's check of a typed password; none when it did not answer.
using ServiceCheck = std::function<std::optional<service::CheckAnswer>(const std::string& typed)>;

// What a password prompt outside the lock says of the service's answer: nothing for a right
// password, "Incorrect Password", the wait, or that the service did not answer.
std::string RefusalOf(const std::optional<service::CheckAnswer>& answer);

// One lock's decisions. Reads the lock state when it acts, so the configuration window's
// changes during the lock count. Wrong passwords count in the throttle, which outlives the
// lock.
class LockScreenLogic {
public:
    LockScreenLogic(LockScreenView& view, const LockState& state, GuessThrottle& throttle = ProgramGuessThrottle())
        : view_(view), state_(state), throttle_(throttle)
    {
    }
    LockScreenLogic(const LockScreenLogic&) = delete;
    LockScreenLogic& operator=(const LockScreenLogic&) = delete;

    // Set by the driver before the lock screen shows.
    std::string password;  // as stored: hash form or an older plain value; empty: none
    bool shutdownAllowed = true;
    std::uint32_t powerSaveTicks = 0;
    std::uint32_t idleTicks = 0;  // stops at powerSaveTicks + 1: the power mode is applied
    std::int32_t powerMode = kMonitorOn;
    LogWriter writeLog;
    // After an accepted password that was set (the stored form it matched and the typed
    // text), once the lock's result is set: where a cheaper stored form is replaced.
    std::function<void(AcceptedPassword whose, const std::string& stored, const std::string& typed)> passwordAccepted;
    // Where the Vardex service checks passwords: a try goes to it (the view waits for the
    // answer off the lock's thread) and its answer comes back through Answered. Nothing is
    // checked or logged here then; the service counts the tries and says the wait.
    std::function<void(const std::string& typed)> askService;
    // Where the service grants more time: at the hours' end the administrator's password offers
    // it, and the minutes chosen go to the service, which alone holds them. True when granted.
    std::function<bool(int minutes)> grantMoreTime;

    // 0 normal, 2 just raised, 1 a tick later.
    std::int32_t AlertTicks() const { return alertTicks_; }
    bool ShutDownArmed() const { return shutDownArmed_; }
    bool WarningShown() const { return powerMode == kWarningPowerMode; }

    // -1 wakes the monitor if a power mode was applied and restarts the idle count; any
    // other mode is applied.
    void SetMonitorPower(std::int32_t mode);

    // Activity. Keys are not consumed: the view passes them on.
    void KeyPressed(unsigned key);
    void NoteActivity();
    void FocusChanged();
    // typed: the password field's text. It never reaches the log. Does nothing while a try
    // has to wait.
    void TryUnlock(const std::string& typed);
    // The service's answer to the try handed to askService. Until it comes, further tries
    // are not asked.
    void Answered(const std::optional<service::CheckAnswer>& answer);
    bool Asking() const { return asking_; }
    void PressShutDown();
    // One of the choices offered after the administrator's password: granted, the lock ends.
    void ChooseMoreTime(int minutes);

    // Once per loop pass: shows a wait's remaining seconds as they change; the rest works only
    // once per new lastTickTime.
    void LockStep();

private:
    // Nothing when no password that was set accepts typed.
    std::optional<AcceptedPassword> AcceptedBy(const std::string& typed) const;
    void Log(const char* line) const;
    void ShowWait();
    void Accepted(AcceptedPassword whose, std::string stored, const std::string& typed);
    void Refused();

    LockScreenView& view_;
    const LockState& state_;
    GuessThrottle& throttle_;
    std::uint64_t shownWaitSeconds_ = 0;
    bool asking_ = false;
    std::string asked_;
    std::int32_t alertTicks_ = 0;
    bool shutDownArmed_ = false;
    double seenTickTime_ = 0;
};

// Where the lock screen's controls go, in pixels of its client area. Labels other than the
// title size themselves to their text (kOwnSize); the password field has its default height.
struct LockScreenLayout {
    int restoredClientWidth = 0;
    int restoredClientHeight = 0;
    dialogs::Rect title, profile, prompt, version, password, unlock, shutDown, picture, scroll;
};

// base: the form font's average letter width and text height; width, height: the client
// area of the maximized lock screen; editHeight: the password field's default height.
LockScreenLayout LockScreenLayoutFor(const dialogs::DialogBase& base, int width, int height, int editHeight);

// One monitor, in screen coordinates.
struct Monitor {
    dialogs::Rect area;
    bool primary = false;
};

// What a lock covers: every monitor, by the rectangle that holds them all (the virtual
// screen), in screen coordinates; and the monitor that shows the password and the rest of
// the layout, in the covering window's client coordinates.
struct Cover {
    dialogs::Rect screen;
    dialogs::Rect primary;
};

// The primary monitor carries the layout; without one marked, the first does. No monitor
// at all (the list could not be had): fallback, taken as the one monitor.
Cover CoverFor(const std::vector<Monitor>& monitors, const dialogs::Rect& fallback);

// The layout of LockScreenLayoutFor made for the cover's layout monitor and placed on it.
LockScreenLayout LockScreenLayoutOn(const dialogs::DialogBase& base, const Cover& cover, int editHeight);

}  // namespace lock
