#include "lock/lock_screen_logic.h"

#include "store/password_store.h"

namespace lock {

const char kEnterPasswordText[] = "Enter lock password:";
const char kIncorrectPasswordText[] = "Incorrect password:";
const char kAccessPermitted[] = "Access Permitted";
const char kAccessDenied[] = "Access Denied";
const char kAlarmFileName[] = "alarm.wav";
const char kProfileLabelText[] = "User profile: ";
const char kUnLockCaption[] = "UnLock";
const char kShutDownCaption[] = "Shut Down";

const std::vector<std::string>& WarningLines()
{
    static const std::vector<std::string> lines{
        "TIME RESTRICTION WARNING!",
        "Your work time period has expired.",
        "You have about 5 minutes to complete a work",
        "before turning off the system.",
    };
    return lines;
}

std::uint32_t PowerSaveTicksFor(std::uint32_t timeOutSeconds) { return timeOutSeconds / 3; }

void LockScreenLogic::SetMonitorPower(std::int32_t mode)
{
    if (mode == kMonitorOn) {
        if (idleTicks > powerSaveTicks)
            view_.PostMonitorPower(kMonitorOn);
        idleTicks = 0;
    } else {
        view_.PostMonitorPower(mode);
    }
}

void LockScreenLogic::KeyPressed(unsigned key)
{
    SetMonitorPower(kMonitorOn);
    if (key == kKeyEscape || key == kKeyDelete)
        view_.ClearPassword();
}

void LockScreenLogic::NoteActivity() { SetMonitorPower(kMonitorOn); }

void LockScreenLogic::ActiveControlChanged() { SetMonitorPower(kMonitorOn); }

bool LockScreenLogic::Accepts(const std::string& typed) const
{
    if (!store::HasPassword(password))
        return true;
    if (store::VerifyPassword(password, typed))
        return true;
    return store::HasPassword(state_.adminPassword) && store::VerifyPassword(state_.adminPassword, typed);
}

void LockScreenLogic::Log(const char* line) const
{
    if (logProc)
        logProc(line);
}

void LockScreenLogic::TryUnlock(const std::string& typed)
{
    SetMonitorPower(kMonitorOn);
    if (Accepts(typed)) {
        Log(kAccessPermitted);
        view_.Unlock();
        return;
    }
    if (typed.empty())
        return;
    Log(kAccessDenied);
    view_.SetPrompt(kIncorrectPasswordText, TextColour::Red);
    alertTicks_ = 2;
    view_.PlayAlarm(state_.programDir + kAlarmFileName, AlarmPlay::Restart);
}

void LockScreenLogic::PressShutDown()
{
    // The button is disabled then; a click made up by another program is not a press either.
    if (!shutdownAllowed)
        return;
    SetMonitorPower(kMonitorOn);
    if (shutDownArmed_) {
        view_.RequestShutdown();
        return;
    }
    shutDownArmed_ = true;
    view_.SetShutDownColour(TextColour::Red);
    alertTicks_ = 2;
}

void LockScreenLogic::LockStep()
{
    if (state_.lastTickTime == seenTickTime_)
        return;
    seenTickTime_ = state_.lastTickTime;

    if (alertTicks_ == 1) {
        alertTicks_ = 0;
        shutDownArmed_ = false;
        view_.SetShutDownColour(TextColour::WindowText);
        view_.SetPrompt(kEnterPasswordText, TextColour::Lime);
    } else if (alertTicks_ == 2) {
        alertTicks_ = 1;
    }

    if (state_.timeExpired) {
        if (powerMode != kWarningPowerMode) {
            powerMode = kWarningPowerMode;
            SetMonitorPower(kMonitorOn);
            view_.ShowWarning(WarningLines());
        }
        view_.PlayAlarm(state_.programDir + kAlarmFileName, AlarmPlay::Continue);
    }

    // Unsigned: -1 (none) and 3 (warning) never count.
    if (powerSaveTicks >= idleTicks && static_cast<std::uint32_t>(powerMode) < 3) {
        if (idleTicks == powerSaveTicks)
            SetMonitorPower(powerMode);
        ++idleTicks;
    }
}

LockScreenLayout LockScreenLayoutFor(const dialogs::DialogBase& base, int width, int height, int editHeight)
{
    using dialogs::kOwnSize;
    using dialogs::MulDiv;
    using dialogs::Rect;
    const auto X = [&](int n) { return dialogs::X(base, n); };
    const auto Y = [&](int n) { return dialogs::Y(base, n); };
    constexpr int kPictureWidth = 150;
    constexpr int kButtonGap = 8;

    LockScreenLayout l;
    l.restoredClientWidth = X(230);
    l.restoredClientHeight = Y(230);
    l.title = Rect{X(8), Y(8), width - X(16), kOwnSize};
    l.profile = Rect{X(8), Y(36), kOwnSize, kOwnSize};
    l.prompt = Rect{X(8), Y(46), kOwnSize, kOwnSize};
    l.version = Rect{X(8), height - Y(16), kOwnSize, kOwnSize};
    const int editWidth = X(106);
    l.password = Rect{X(8), Y(56), editWidth, editHeight};
    const int buttonWidth = MulDiv(editWidth - kButtonGap, 1, 2);
    const int buttonHeight = MulDiv(editHeight / 2, base.height, 8);
    l.unlock = Rect{l.password.left, Y(71), buttonWidth, buttonHeight};
    l.shutDown = Rect{l.password.left + MulDiv(editWidth + kButtonGap, 1, 2), Y(71), buttonWidth, buttonHeight};
    l.picture = Rect{width - X(8) - kPictureWidth, l.profile.top, kPictureWidth,
                     l.unlock.top + l.unlock.height - l.profile.top};
    l.scroll = Rect{X(8), Y(86), width - X(16), height - Y(86) - Y(24)};
    return l;
}

}  // namespace lock
