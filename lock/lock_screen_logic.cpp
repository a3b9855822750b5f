/*
 * Turns typed passwords, key presses, button presses and timer ticks into calls on the view. A try
 * enters through TryUnlock and is checked here or handed to askService, whose reply returns
 * through Answered; a right password goes on to Accepted and a wrong one to Refused. The throttle
 * holds the wait between tries, and ShowWait copies it to the prompt and the password field.
 * LockStep has to run on each loop pass, since it moves the wait, alert, warning and idle
 * counters. The free functions at the end work out the layout in pixels and place it on one
 * monitor of the covering window.
 */
#include "lock/lock_screen_logic.h"

#include <algorithm>

#include "store/password_store.h"

namespace lock {

const char kEnterPasswordText[] = "Enter lock password:";
const char kIncorrectPasswordText[] = "Incorrect password:";
const char kNoServiceAnswerText[] = "No answer from the Vardex service:";
const char kMoreTimeText[] = "More time for today:";
const char kNoMoreTimeText[] = "No more time was granted:";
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

std::string WaitText(std::uint64_t seconds)
{
    // Only the seconds are padded: 65 gives 1:05 and 600 gives 10:00.
    const std::uint64_t s = seconds % 60;
    return "Incorrect password. Next try in " + std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") +
           std::to_string(s);
}

std::string RefusalOf(const std::optional<service::CheckAnswer>& answer)
{
    if (!answer)
        return "The Vardex service does not answer.";
    // Rounded up, so that a wait of 1 ms shows as 1 second and not as none; 1001 ms gives 2.
    const std::uint64_t seconds = (answer->waitMs + 999) / 1000;
    switch (answer->kind) {
    case service::CheckAnswer::Kind::Profile:
    case service::CheckAnswer::Kind::Administrator: return {};
    case service::CheckAnswer::Kind::Wrong: break;
    case service::CheckAnswer::Kind::Waiting: return WaitText(seconds);
    }
    return seconds ? WaitText(seconds) : "Incorrect Password";
}

// The remainder is dropped: 200 s gives 66 ticks. Below 3 s the result is 0, and LockStep applies
// the power mode on the first tick it counts.
std::uint32_t PowerSaveTicksFor(std::uint32_t timeOutSeconds) { return timeOutSeconds / 3; }

void LockScreenLogic::SetMonitorPower(std::int32_t mode)
{
    if (mode == kMonitorOn) {
        // LockStep takes the count past powerSaveTicks only when it applies the power mode, so
        // activity before that just restarts the count and posts nothing.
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

void LockScreenLogic::FocusChanged() { SetMonitorPower(kMonitorOn); }

std::optional<AcceptedPassword> LockScreenLogic::AcceptedBy(const std::string& typed) const
{
    // The profile's password goes first: when both are the same, the try counts as the profile's.
    if (store::VerifyPassword(password, typed))
        return AcceptedPassword::Profile;
    if (store::HasPassword(state_.adminPassword) && store::VerifyPassword(state_.adminPassword, typed))
        return AcceptedPassword::Administrator;
    return std::nullopt;
}

void LockScreenLogic::Log(const char* line) const
{
    if (writeLog)
        writeLog(line);
}

void LockScreenLogic::TryUnlock(const std::string& typed)
{
    SetMonitorPower(kMonitorOn);
    // The field takes nothing meanwhile, but another program can still set its text.
    if (throttle_.Waiting() || asking_)
        return;
    // With no password set, whatever was typed unlocks, and the service is not asked.
    // passwordAccepted is not called, as no stored form was matched.
    if (!store::HasPassword(password)) {
        throttle_.Succeeded();
        Log(kAccessPermitted);
        view_.Unlock();
        return;
    }
    if (askService) {
        if (typed.empty())
            return;
        // Both members are set before the call, because Answered drops an answer that finds
        // asking_ false.
        asking_ = true;
        asked_ = typed;
        askService(typed);
        return;
    }
    if (const std::optional<AcceptedPassword> whose = AcceptedBy(typed)) {
        Log(kAccessPermitted);
        // A copy: the callee may replace AdminPassword itself.
        const std::string stored = *whose == AcceptedPassword::Profile ? password : state_.adminPassword;
        Accepted(*whose, stored, typed);
        return;
    }
    // Tested only after AcceptedBy has seen the text. An empty field that matches nothing costs no
    // try, log line or alarm.
    if (typed.empty())
        return;
    // Has to come before Refused, which ends in ShowWait and reads the new wait from the throttle.
    throttle_.Failed();
    Log(kAccessDenied);
    Refused();
}

void LockScreenLogic::Answered(const std::optional<service::CheckAnswer>& answer)
{
    if (!asking_)
        return;
    // The pending try is cleared before the answer is acted on, and the swap leaves asked_ empty.
    asking_ = false;
    std::string typed;
    typed.swap(asked_);
    using Kind = service::CheckAnswer::Kind;
    // Silence is not a wrong password: the throttle and the alert countdown stay as they are.
    if (!answer) {
        view_.SetPrompt(kNoServiceAnswerText, TextColour::Red);
        return;
    }
    switch (answer->kind) {
    case Kind::Profile: Accepted(AcceptedPassword::Profile, password, typed); return;
    case Kind::Administrator: Accepted(AcceptedPassword::Administrator, state_.adminPassword, typed); return;
    case Kind::Wrong:
        throttle_.Hold(answer->waitMs);
        Refused();
        return;
    // The password was not judged, so there is no alarm or alert, only the wait.
    case Kind::Waiting:
        throttle_.Hold(answer->waitMs);
        ShowWait();
        return;
    }
}

void LockScreenLogic::Accepted(AcceptedPassword whose, std::string stored, const std::string& typed)
{
    throttle_.Succeeded();
    // Only the service's own answer offers more time: it grants only after answering so itself.
    if (whose == AcceptedPassword::Administrator && state_.timeExpired && grantMoreTime && askService) {
        // The lock stays until ChooseMoreTime has its minutes granted. passwordAccepted is not
        // called on this path.
        view_.ClearPassword();
        view_.SetPrompt(kMoreTimeText, TextColour::Lime);
        view_.OfferMoreTime(true);
        return;
    }
    view_.Unlock();
    if (passwordAccepted)
        passwordAccepted(whose, stored, typed);
}

void LockScreenLogic::ChooseMoreTime(int minutes)
{
    // An unset grantMoreTime counts as a refusal.
    if (grantMoreTime && grantMoreTime(minutes)) {
        view_.Unlock();
        return;
    }
    // The password again: the service grants once per answer.
    view_.OfferMoreTime(false);
    view_.SetPrompt(kNoMoreTimeText, TextColour::Red);
}

void LockScreenLogic::Refused()
{
    view_.SetPrompt(kIncorrectPasswordText, TextColour::Red);
    // LockStep takes this from 2 to 1 on the next tick and ends the alert on the one after. With 3
    // s ticks the red therefore lasts 3 to 6 s, depending on when in a tick it began.
    alertTicks_ = 2;
    view_.PlayAlarm(state_.programDir + kAlarmFileName, AlarmPlay::Restart);
    ShowWait();
}

void LockScreenLogic::ShowWait()
{
    const std::uint64_t seconds = (throttle_.RemainingMs() + 999) / 1000;
    // Only a change reaches the view. With no wait running this also leaves alone a prompt that
    // other methods have set.
    if (seconds == shownWaitSeconds_)
        return;
    if (seconds > 0) {
        // The field closes once, as a wait begins, and opens when the rounded-up seconds reach 0:
        // 2500 ms shows 3, 2, 1 and then the open field.
        if (shownWaitSeconds_ == 0)
            view_.SetPasswordEntry(PasswordEntry::Closed);
        view_.SetPrompt(WaitText(seconds), TextColour::Red);
    } else {
        view_.SetPasswordEntry(PasswordEntry::Open);
        view_.SetPrompt(kEnterPasswordText, TextColour::Lime);
    }
    shownWaitSeconds_ = seconds;
}

void LockScreenLogic::PressShutDown()
{
    // The button is disabled then; a click made up by another program is not a press either.
    if (!shutdownAllowed)
        return;
    SetMonitorPower(kMonitorOn);
    // The first press only arms the button; a second one before the alert runs out asks for the
    // shutdown. The arming is kept then, so a further press can ask again.
    if (shutDownArmed_) {
        view_.RequestShutdown();
        return;
    }
    shutDownArmed_ = true;
    view_.SetShutDownColour(TextColour::Red);
    // Shared with Refused: a wrong password during the countdown restarts it and so keeps the
    // button armed longer.
    alertTicks_ = 2;
}

void LockScreenLogic::LockStep()
{
    ShowWait();
    // Both times start at 0, so nothing below runs before the first tick. Testing for a
    // difference, not for a later time, lets ticks count after the clock is set back.
    if (state_.lastTickTime == seenTickTime_)
        return;
    seenTickTime_ = state_.lastTickTime;

    if (alertTicks_ == 1) {
        alertTicks_ = 0;
        shutDownArmed_ = false;
        view_.SetShutDownColour(TextColour::WindowText);
        // While a wait runs, the prompt belongs to ShowWait.
        if (shownWaitSeconds_ == 0)
            view_.SetPrompt(kEnterPasswordText, TextColour::Lime);
    } else if (alertTicks_ == 2) {
        alertTicks_ = 1;
    }

    if (state_.timeExpired) {
        // Runs once, as the new mode marks the warning as shown; it also stops the idle count
        // below. A monitor in power saving is woken so that the lines can be seen.
        if (powerMode != kWarningPowerMode) {
            powerMode = kWarningPowerMode;
            SetMonitorPower(kMonitorOn);
            view_.ShowWarning(WarningLines());
        }
        // Asked for on each tick: Continue lets the sound finish instead of cutting it off every
        // time.
        view_.PlayAlarm(state_.programDir + kAlarmFileName, AlarmPlay::Continue);
    }

    // Unsigned: -1 (none) and 3 (warning) never count.
    if (powerSaveTicks >= idleTicks && static_cast<std::uint32_t>(powerMode) < 3) {
        // With powerSaveTicks 2, two ticks only count, the third applies the mode and leaves
        // idleTicks at 3. The condition above then fails until activity resets the count.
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
    // The two buttons and the gap fill the field's width: for 212 pixels each is 102 wide, and the
    // second starts 110 in and ends at 212.
    const int buttonWidth = MulDiv(editWidth - kButtonGap, 1, 2);
    // Half the field's height in units grows with the square of the DPI: at high DPI the
    // buttons stop two units above the scrolling text.
    const int buttonHeight = std::min(MulDiv(editHeight / 2, base.height, 8), Y(86) - Y(71) - Y(2));
    l.unlock = Rect{l.password.left, Y(71), buttonWidth, buttonHeight};
    l.shutDown = Rect{l.password.left + MulDiv(editWidth + kButtonGap, 1, 2), Y(71), buttonWidth, buttonHeight};
    // 150 pixels for fonts up to 16 pixels high (96 dpi); wider as the font grows with the
    // screen's DPI, so that the picture keeps its size to the eye.
    const int pictureWidth = std::max(kPictureWidth, MulDiv(kPictureWidth, base.height, 16));
    // Reaches down to the buttons' lower edge, so l.unlock has to be set before this.
    l.picture =
        Rect{width - X(8) - pictureWidth, l.profile.top, pictureWidth, l.unlock.top + l.unlock.height - l.profile.top};
    // Ends 24 units above the bottom, clear of the version label, which starts at 16.
    l.scroll = Rect{X(8), Y(86), width - X(16), height - Y(86) - Y(24)};
    return l;
}

Cover CoverFor(const std::vector<Monitor>& monitors, const dialogs::Rect& fallback)
{
    if (monitors.empty())
        return Cover{fallback, dialogs::Rect{0, 0, fallback.width, fallback.height}};
    const Monitor* layoutOn = &monitors.front();
    // Starts from a real monitor, not from zeros, which would stretch the rectangle to the origin.
    int left = layoutOn->area.left, top = layoutOn->area.top;
    int right = left + layoutOn->area.width, bottom = top + layoutOn->area.height;
    bool primarySeen = false;
    for (const Monitor& m : monitors) {
        left = std::min(left, m.area.left);
        top = std::min(top, m.area.top);
        right = std::max(right, m.area.left + m.area.width);
        bottom = std::max(bottom, m.area.top + m.area.height);
        if (m.primary && !primarySeen) {
            layoutOn = &m;
            primarySeen = true;
        }
    }
    Cover cover;
    cover.screen = dialogs::Rect{left, top, right - left, bottom - top};
    // Moved from screen to client coordinates: with a 1920 wide primary at 0 and a 1280 wide
    // monitor to its left, screen starts at -1280, is 3200 wide, and primary.left is 1280.
    cover.primary = dialogs::Rect{layoutOn->area.left - left, layoutOn->area.top - top, layoutOn->area.width,
                                  layoutOn->area.height};
    return cover;
}

LockScreenLayout LockScreenLayoutOn(const dialogs::DialogBase& base, const Cover& cover, int editHeight)
{
    LockScreenLayout l = LockScreenLayoutFor(base, cover.primary.width, cover.primary.height, editHeight);
    // A rectangle added to the layout has to join this list, or it stays placed from the covering
    // window's corner. The restored sizes are not positions and do not move.
    for (dialogs::Rect* r :
         {&l.title, &l.profile, &l.prompt, &l.version, &l.password, &l.unlock, &l.shutDown, &l.picture, &l.scroll}) {
        r->left += cover.primary.left;
        r->top += cover.primary.top;
    }
    return l;
}

}  // namespace lock
