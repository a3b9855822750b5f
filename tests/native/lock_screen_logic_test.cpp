// The lock screen's decisions against a view that records what they do.
#include "lock/lock_screen_logic.h"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lock/lock_state.h"
#include "store/password_store.h"
#include "tests/support/password_cases.h"

namespace {

using lock::AlarmPlay;
using lock::LockScreenLogic;
using lock::PasswordEntry;
using lock::TextColour;
using Calls = std::vector<std::string>;

const char* Name(TextColour colour)
{
    switch (colour) {
    case TextColour::Lime: return "lime";
    case TextColour::Red: return "red";
    case TextColour::WindowText: return "window text";
    }
    return "?";
}

// Every call as one line of text, in order.
class RecordingView : public lock::LockScreenView {
public:
    Calls calls;

    void SetPrompt(const std::string& text, TextColour colour) override
    {
        calls.push_back("prompt " + text + " " + Name(colour));
    }
    void SetShutDownColour(TextColour colour) override { calls.push_back(std::string("shut down ") + Name(colour)); }
    void ClearPassword() override { calls.push_back("clear"); }
    void SetPasswordEntry(PasswordEntry entry) override
    {
        calls.push_back(entry == PasswordEntry::Open ? "entry open" : "entry closed");
    }
    void ShowWarning(const std::vector<std::string>& lines) override
    {
        std::string text = "warning";
        for (const auto& line : lines)
            text += " | " + line;
        calls.push_back(text);
    }
    void PlayAlarm(const std::string& file, AlarmPlay how) override
    {
        calls.push_back("alarm " + file + (how == AlarmPlay::Restart ? " restart" : " continue"));
    }
    void PostMonitorPower(std::int32_t mode) override { calls.push_back("power " + std::to_string(mode)); }
    void RequestShutdown() override { calls.push_back("shutdown"); }
    void Unlock() override { calls.push_back("unlock"); }
    void OfferMoreTime(bool shown) override { calls.push_back(shown ? "offer more time" : "password again"); }

    // The calls since the last Take.
    Calls Take()
    {
        Calls taken;
        taken.swap(calls);
        return taken;
    }
};

const std::string kAlarm = "C:\\Vardex\\alarm.wav";
const std::string kWarning = "warning | TIME RESTRICTION WARNING! | Your work time period has expired. | "
                             "You have about 5 minutes to complete a work | before turning off the system.";

class LockScreenLogicTest : public ::testing::Test {
protected:
    LockScreenLogicTest()
    {
        state.programDir = "C:\\Vardex\\";
        logic.writeLog = [this](const std::string& line) { log.push_back(line); };
    }
    ~LockScreenLogicTest() override { lock::ProgramGuessThrottle().Succeeded(); }

    // One main-timer tick: a new LastTickTime, then the loop pass's step.
    void Tick()
    {
        state.lastTickTime += 3.0 / 86400;
        logic.LockStep();
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            Tick();
    }

    std::uint64_t nowMs = 5000;
    lock::GuessThrottle throttle{[this] { return nowMs; }};
    lock::LockState state;
    RecordingView view;
    LockScreenLogic logic{view, state, throttle};
    std::vector<std::string> log;
};

// ---- The password check -----------------------------------------------------------------

enum class Outcome { Unlock, Deny, Nothing };

struct UnlockCase {
    const char* what;
    std::string stored;
    std::string admin;
    std::string typed;
    Outcome outcome;
};

const std::string kHashed = password_cases::kStoredCases[0].stored;  // "Secret 123"
const std::string kHashedPlain = password_cases::kStoredCases[0].password;
const std::string kAdminHashed = password_cases::kStoredCases[1].stored;
const std::string kAdminPlain = password_cases::kStoredCases[1].password;
const std::string kDamaged = std::string(store::kPasswordScheme) + "1000$00$zz";

const UnlockCase kUnlockCases[] = {
    {"no password, empty field", "", "", "", Outcome::Unlock},
    {"no password, anything typed", "", "", "whatever", Outcome::Unlock},
    {"no password, an administrator set", "", "Boss", "wrong", Outcome::Unlock},
    {"plain value, exact", "Secret", "", "Secret", Outcome::Unlock},
    {"plain value, other case", "Secret", "", "secret", Outcome::Deny},
    {"plain value, trailing blank", "Secret", "", "Secret ", Outcome::Deny},
    {"plain value, leading blank", "Secret", "", " Secret", Outcome::Deny},
    {"plain value, prefix", "Secret", "", "Secre", Outcome::Deny},
    {"plain value, empty field", "Secret", "", "", Outcome::Nothing},
    {"hash form, its password", kHashed, "", kHashedPlain, Outcome::Unlock},
    {"hash form, other case", kHashed, "", "secret 123", Outcome::Deny},
    {"hash form, trailing blank", kHashed, "", kHashedPlain + " ", Outcome::Deny},
    {"hash form, the stored text itself", kHashed, "", kHashed, Outcome::Deny},
    {"hash form, empty field", kHashed, "", "", Outcome::Nothing},
    {"damaged hash form, its text", kDamaged, "", kDamaged, Outcome::Deny},
    {"damaged hash form, empty field", kDamaged, "", "", Outcome::Nothing},
    {"administrator's plain password", "Secret", "Boss", "Boss", Outcome::Unlock},
    {"administrator's password, other case", "Secret", "Boss", "boss", Outcome::Deny},
    {"administrator's hashed password", kHashed, kAdminHashed, kAdminPlain, Outcome::Unlock},
    {"administrator's hashed value as typed text", "Secret", kAdminHashed, kAdminHashed, Outcome::Deny},
    {"own password while an administrator is set", "Secret", "Boss", "Secret", Outcome::Unlock},
    {"empty administrator's password, empty field", "Secret", "", "", Outcome::Nothing},
    {"empty administrator's password, text", "Secret", "", "x", Outcome::Deny},
};

TEST_F(LockScreenLogicTest, UnLockAcceptsExactlyTheProfilesOrTheAdministratorsPassword)
{
    for (const UnlockCase& c : kUnlockCases) {
        SCOPED_TRACE(c.what);
        RecordingView caseView;
        LockScreenLogic caseLogic(caseView, state);
        std::vector<std::string> caseLog;
        caseLogic.writeLog = [&](const std::string& line) { caseLog.push_back(line); };
        caseLogic.password = c.stored;
        state.adminPassword = c.admin;

        caseLogic.TryUnlock(c.typed);

        switch (c.outcome) {
        case Outcome::Unlock:
            EXPECT_EQ(caseLog, std::vector<std::string>{"Access Permitted"});
            EXPECT_EQ(caseView.calls, Calls{"unlock"});
            break;
        case Outcome::Deny:
            EXPECT_EQ(caseLog, std::vector<std::string>{"Access Denied"});
            EXPECT_EQ(caseView.calls, (Calls{"prompt Incorrect password: red", "alarm " + kAlarm + " restart"}));
            EXPECT_EQ(caseLogic.AlertTicks(), 2);
            break;
        case Outcome::Nothing:
            EXPECT_TRUE(caseLog.empty());
            EXPECT_TRUE(caseView.calls.empty());
            EXPECT_EQ(caseLogic.AlertTicks(), 0);
            break;
        }
    }
}

TEST_F(LockScreenLogicTest, WithoutALogWriterAnUnlockStillUnlocks)
{
    logic.writeLog = nullptr;
    logic.TryUnlock("");
    EXPECT_EQ(view.calls, Calls{"unlock"});
}

TEST_F(LockScreenLogicTest, WrongPasswordRaisesTheAlertForTwoTicks)
{
    logic.password = "Secret";
    logic.TryUnlock("wrong");
    EXPECT_EQ(view.Take(), (Calls{"prompt Incorrect password: red", "alarm " + kAlarm + " restart"}));
    EXPECT_EQ(log, std::vector<std::string>{"Access Denied"});
    EXPECT_EQ(logic.AlertTicks(), 2);

    Tick();
    EXPECT_EQ(logic.AlertTicks(), 1);
    EXPECT_TRUE(view.Take().empty()) << "the prompt went back one tick early";

    Tick();
    EXPECT_EQ(logic.AlertTicks(), 0);
    EXPECT_EQ(view.Take(), (Calls{"shut down window text", "prompt Enter lock password: lime"}));

    Ticks(3);
    EXPECT_TRUE(view.Take().empty());
}

// Each lock reads the state it was handed, and nothing else: two programs' states (as two test
// fixtures have) never meet.
TEST_F(LockScreenLogicTest, EachLockReadsOnlyTheStateItWasGiven)
{
    lock::LockState other;
    other.adminPassword = "Boss";
    other.programDir = "D:\\Elsewhere\\";
    RecordingView otherView;
    LockScreenLogic otherLogic(otherView, other);
    logic.password = otherLogic.password = "Secret";

    logic.TryUnlock("Boss");
    EXPECT_EQ(view.Take(), (Calls{"prompt Incorrect password: red", "alarm " + kAlarm + " restart"}))
        << "another state's administrator's password unlocked";
    otherLogic.TryUnlock("wrong");
    EXPECT_EQ(otherView.Take(), (Calls{"prompt Incorrect password: red", "alarm D:\\Elsewhere\\alarm.wav restart"}));
    otherLogic.TryUnlock("Boss");
    EXPECT_EQ(otherView.Take(), Calls{"unlock"});

    other.timeExpired = true;
    other.lastTickTime = 45000;
    logic.LockStep();
    EXPECT_TRUE(view.Take().empty()) << "another state's tick and expiry reached this lock";
    otherLogic.LockStep();
    EXPECT_TRUE(otherLogic.WarningShown());
}

TEST_F(LockScreenLogicTest, TheTypedTextNeverReachesTheLogWriter)
{
    logic.password = "Secret";
    state.adminPassword = "Boss";
    const std::vector<std::string> typed = {"Secrex", "hunter2", "B", "Secret", "Boss"};
    for (const auto& text : typed) {
        logic.TryUnlock(text);
        Ticks(2);
    }
    ASSERT_EQ(log.size(), typed.size());
    for (const auto& line : log) {
        EXPECT_TRUE(line == "Access Permitted" || line == "Access Denied") << line;
        for (const auto& text : typed)
            EXPECT_EQ(line.find(text), std::string::npos) << line << " holds " << text;
    }
}

// ---- "Shut Down" ------------------------------------------------------------------------

struct ShutDownCase {
    int ticksBetween;
    bool shutdown;
};

TEST_F(LockScreenLogicTest, ShutDownTwiceWithinTheAlertRequestsTheShutdown)
{
    for (const ShutDownCase& c :
         {ShutDownCase{0, true}, ShutDownCase{1, true}, ShutDownCase{2, false}, ShutDownCase{5, false}}) {
        SCOPED_TRACE(std::to_string(c.ticksBetween) + " ticks between the presses");
        RecordingView caseView;
        LockScreenLogic caseLogic(caseView, state);
        state.lastTickTime = 45000;

        caseLogic.PressShutDown();
        EXPECT_TRUE(caseLogic.ShutDownArmed());
        EXPECT_EQ(caseLogic.AlertTicks(), 2);
        for (int i = 0; i < c.ticksBetween; ++i) {
            state.lastTickTime += 1;
            caseLogic.LockStep();
        }
        caseView.calls.clear();
        caseLogic.PressShutDown();

        if (c.shutdown) {
            EXPECT_EQ(caseView.calls, Calls{"shutdown"});
        } else {
            EXPECT_EQ(caseView.calls, Calls{"shut down red"}) << "a disarmed button arms again";
            EXPECT_EQ(caseLogic.AlertTicks(), 2);
        }
    }
}

TEST_F(LockScreenLogicTest, ShutDownOnceIsDisarmedAfterTwoTicks)
{
    logic.PressShutDown();
    EXPECT_EQ(view.Take(), Calls{"shut down red"});
    Tick();
    EXPECT_TRUE(logic.ShutDownArmed());
    Tick();
    EXPECT_FALSE(logic.ShutDownArmed());
    EXPECT_EQ(view.Take(), (Calls{"shut down window text", "prompt Enter lock password: lime"}));
}

TEST_F(LockScreenLogicTest, ShutDownNotAllowedIgnoresEveryPress)
{
    logic.shutdownAllowed = false;
    for (int i = 0; i < 3; ++i)
        logic.PressShutDown();
    EXPECT_TRUE(view.calls.empty());
    EXPECT_FALSE(logic.ShutDownArmed());
}

TEST_F(LockScreenLogicTest, AWrongPasswordWhileArmedKeepsTheButtonArmedForTheNewCountdown)
{
    logic.password = "Secret";
    logic.PressShutDown();
    Tick();  // alert 1
    logic.TryUnlock("wrong");
    EXPECT_EQ(logic.AlertTicks(), 2);
    Tick();
    EXPECT_TRUE(logic.ShutDownArmed());
    view.calls.clear();
    logic.PressShutDown();
    EXPECT_EQ(view.calls, Calls{"shutdown"});
}

TEST_F(LockScreenLogicTest, ArmingWhileThePromptIsRedKeepsItRedForTheNewCountdown)
{
    logic.password = "Secret";
    logic.TryUnlock("wrong");
    Tick();  // alert 1: the prompt would go back at the next tick
    logic.PressShutDown();
    view.calls.clear();
    Tick();
    EXPECT_TRUE(view.Take().empty()) << "the prompt went back during the new countdown";
    Tick();
    EXPECT_EQ(view.Take(), (Calls{"shut down window text", "prompt Enter lock password: lime"}));
}

// ---- Keys and activity ------------------------------------------------------------------

TEST_F(LockScreenLogicTest, EscapeAndDeleteEmptyThePasswordFieldOtherKeysDoNot)
{
    const struct {
        unsigned key;
        bool clears;
    } cases[] = {{27, true}, {46, true}, {13, false}, {8, false}, {'A', false}, {9, false}, {45, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        view.calls.clear();
        logic.KeyPressed(c.key);
        EXPECT_EQ(view.calls, c.clears ? Calls{"clear"} : Calls{});
    }
}

// ---- Monitor power ----------------------------------------------------------------------

TEST_F(LockScreenLogicTest, PowerSaveTicksAreTheTimeOutInTicksOfThreeSeconds)
{
    const struct {
        std::uint32_t timeOut;
        std::uint32_t ticks;
    } cases[] = {{15, 5}, {0, 0}, {1, 0}, {2, 0}, {3, 1}, {17, 5}, {18, 6}, {4294967295u, 1431655765u}};
    for (const auto& c : cases)
        EXPECT_EQ(lock::PowerSaveTicksFor(c.timeOut), c.ticks) << c.timeOut;
}

// The ticks at which a power mode goes out, for a lock left alone for 20 ticks.
struct PowerCase {
    const char* what;
    std::uint32_t timeOut;
    std::int32_t mode;
    std::vector<int> postTicks;  // 1-based
};

TEST_F(LockScreenLogicTest, AnIdleLockAppliesThePowerModeOnceAfterTheTimeOut)
{
    // clang-format off
    const PowerCase cases[] = {
        {"15 s, Blank Screen", 15, 0, {6}},
        {"15 s, Suspend", 15, 1, {6}},
        {"15 s, StandBy", 15, 2, {6}},
        {"0 s, Blank Screen", 0, 0, {1}},
        {"3 s, Blank Screen", 3, 0, {2}},
        {"15 s, None", 15, -1, {}},
        {"0 s, None", 0, -1, {}},
    };
    // clang-format on
    for (const PowerCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingView caseView;
        LockScreenLogic caseLogic(caseView, state);
        caseLogic.powerSaveTicks = lock::PowerSaveTicksFor(c.timeOut);
        caseLogic.powerMode = c.mode;
        state.lastTickTime = 45000;
        std::vector<int> posted;
        for (int tick = 1; tick <= 20; ++tick) {
            state.lastTickTime += 1;
            caseLogic.LockStep();
            for (const auto& call : caseView.calls) {
                EXPECT_EQ(call, "power " + std::to_string(c.mode));
                posted.push_back(tick);
            }
            caseView.calls.clear();
        }
        EXPECT_EQ(posted, c.postTicks);
    }
}

TEST_F(LockScreenLogicTest, ActivityWakesTheMonitorOnlyAfterThePowerModeAndRestartsTheCount)
{
    logic.powerSaveTicks = 5;
    logic.powerMode = 0;
    Ticks(3);
    logic.NoteActivity();  // still counting: nothing to wake
    EXPECT_TRUE(view.Take().empty());
    EXPECT_EQ(logic.idleTicks, 0u);

    Ticks(5);
    EXPECT_TRUE(view.Take().empty()) << "the count did not restart";
    Tick();
    EXPECT_EQ(view.Take(), Calls{"power 0"});
    Ticks(4);
    EXPECT_TRUE(view.Take().empty()) << "applied twice";

    logic.NoteActivity();
    EXPECT_EQ(view.Take(), Calls{"power -1"});
    logic.NoteActivity();
    EXPECT_TRUE(view.Take().empty()) << "woken twice";
    Ticks(5);
    EXPECT_TRUE(view.Take().empty());
    Tick();
    EXPECT_EQ(view.Take(), Calls{"power 0"});
}

TEST_F(LockScreenLogicTest, EveryKindOfActivityWakesTheMonitor)
{
    logic.password = "Secret";
    const struct {
        const char* what;
        void (*act)(LockScreenLogic&);
    } activities[] = {
        {"key", [](LockScreenLogic& l) { l.KeyPressed('A'); }},
        {"mouse", [](LockScreenLogic& l) { l.NoteActivity(); }},
        {"focus", [](LockScreenLogic& l) { l.FocusChanged(); }},
        {"UnLock, empty field", [](LockScreenLogic& l) { l.TryUnlock(""); }},
        {"Shut Down", [](LockScreenLogic& l) { l.PressShutDown(); }},
    };
    for (const auto& a : activities) {
        SCOPED_TRACE(a.what);
        logic.idleTicks = 0;
        logic.powerSaveTicks = 0;
        logic.powerMode = 2;
        Tick();
        ASSERT_EQ(view.Take(), Calls{"power 2"});
        a.act(logic);
        const Calls calls = view.Take();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "power -1");
        EXPECT_EQ(logic.idleTicks, 0u);
        Ticks(2);  // the alert "Shut Down" raised is over
        view.calls.clear();
    }
}

// ---- The time-restriction warning -------------------------------------------------------

TEST_F(LockScreenLogicTest, TimeExpiredShowsTheWarningOnceWakesTheMonitorAndSoundsAtEveryTick)
{
    logic.powerSaveTicks = 0;
    logic.powerMode = 0;
    Tick();
    ASSERT_EQ(view.Take(), Calls{"power 0"});

    state.timeExpired = true;
    Tick();
    EXPECT_EQ(view.Take(), (Calls{"power -1", kWarning, "alarm " + kAlarm + " continue"}));
    EXPECT_TRUE(logic.WarningShown());

    for (int i = 0; i < 5; ++i) {
        logic.NoteActivity();
        Tick();
        EXPECT_EQ(view.Take(), Calls{"alarm " + kAlarm + " continue"}) << "power saving went on";
    }

    state.timeExpired = false;
    Ticks(3);
    EXPECT_TRUE(view.Take().empty()) << "the alarm goes on, or the warning went away";
    EXPECT_TRUE(logic.WarningShown());
}

TEST_F(LockScreenLogicTest, TheWarningDoesNotWakeAMonitorThatIsOn)
{
    logic.powerSaveTicks = 5;
    logic.powerMode = 1;
    state.timeExpired = true;
    Tick();
    EXPECT_EQ(view.Take(), (Calls{kWarning, "alarm " + kAlarm + " continue"}));
}

// ---- The tick gate ----------------------------------------------------------------------

TEST_F(LockScreenLogicTest, BeforeTheFirstTimerTickLockStepDoesNothing)
{
    logic.password = "Secret";
    logic.powerSaveTicks = 0;
    logic.powerMode = 0;
    logic.TryUnlock("wrong");
    view.calls.clear();
    state.timeExpired = true;
    ASSERT_EQ(state.lastTickTime, 0.0);

    for (int i = 0; i < 10; ++i)
        logic.LockStep();

    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(logic.AlertTicks(), 2);
    EXPECT_FALSE(logic.WarningShown());
    EXPECT_EQ(logic.idleTicks, 0u);
}

TEST_F(LockScreenLogicTest, LockStepWorksOncePerTick)
{
    logic.powerSaveTicks = 100;
    logic.powerMode = 0;
    state.timeExpired = true;
    Tick();
    view.calls.clear();
    const std::uint32_t idle = logic.idleTicks;
    for (int i = 0; i < 10; ++i)
        logic.LockStep();
    EXPECT_TRUE(view.calls.empty()) << "the alarm played more than once in a tick";
    EXPECT_EQ(logic.idleTicks, idle);
}

// ---- Layout -----------------------------------------------------------------------------

struct LayoutCase {
    dialogs::DialogBase base;
    int width, height, editHeight;
    int restoredWidth, restoredHeight;
    dialogs::Rect title, profile, prompt, version, password, unlock, shutDown, picture, scroll;
};

void ExpectRect(const dialogs::Rect& actual, const dialogs::Rect& expected, const char* what)
{
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.width, expected.width) << what;
    EXPECT_EQ(actual.height, expected.height) << what;
}

TEST(LockScreenLayout, PlacesTheControlsInDialogUnitsOfTheFormFont)
{
    // Worked out by hand from X(n) = MulDiv(n, width, 4) and Y(n) = MulDiv(n, height, 8).
    // clang-format off
    const LayoutCase cases[] = {
        {{7, 16}, 1024, 768, 21, 403, 460,
         {14, 16, 996, 0}, {14, 72, 0, 0}, {14, 92, 0, 0}, {14, 736, 0, 0}, {14, 112, 186, 21},
         {14, 142, 89, 20}, {111, 142, 89, 20}, {860, 72, 150, 90}, {14, 172, 996, 548}},
        // Halves round away from zero: X(106) = 159, Y(36) = 58.5 -> 59, button 75.5 -> 76.
        {{6, 13}, 800, 600, 21, 345, 374,
         {12, 13, 776, 0}, {12, 59, 0, 0}, {12, 75, 0, 0}, {12, 574, 0, 0}, {12, 91, 159, 21},
         {12, 115, 76, 16}, {96, 115, 76, 16}, {638, 59, 150, 72}, {12, 140, 776, 421}},
    };
    // clang-format on
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.base.width) + "x" + std::to_string(c.base.height));
        const lock::LockScreenLayout l = lock::LockScreenLayoutFor(c.base, c.width, c.height, c.editHeight);
        EXPECT_EQ(l.restoredClientWidth, c.restoredWidth);
        EXPECT_EQ(l.restoredClientHeight, c.restoredHeight);
        ExpectRect(l.title, c.title, "title");
        ExpectRect(l.profile, c.profile, "profile");
        ExpectRect(l.prompt, c.prompt, "prompt");
        ExpectRect(l.version, c.version, "version");
        ExpectRect(l.password, c.password, "password");
        ExpectRect(l.unlock, c.unlock, "unlock");
        ExpectRect(l.shutDown, c.shutDown, "shut down");
        ExpectRect(l.picture, c.picture, "picture");
        ExpectRect(l.scroll, c.scroll, "scroll");
        // The two buttons share the field's width with 8 pixels between them.
        EXPECT_EQ(l.shutDown.left - (l.unlock.left + l.unlock.width), 8);
    }
}

// The lock screen on screens of 96 to 192 dpi: the font, and with it the base, grows with the
// DPI, and so does the picture; nothing overlaps and the picture stays on the screen.
TEST(LockScreenLayout, ThePictureGrowsWithTheDpiAndNothingOverlaps)
{
    struct DpiCase {
        int dpi;
        int pictureWidth;
    };
    // 150 pixels wide for fonts up to 16 pixels high, then in proportion to the font.
    const DpiCase cases[] = {{96, 150}, {120, 188}, {144, 225}, {192, 300}};
    for (const DpiCase& c : cases) {
        SCOPED_TRACE(c.dpi);
        const dialogs::DialogBase base{dialogs::MulDiv(7, c.dpi, 96), dialogs::MulDiv(16, c.dpi, 96)};
        const int editHeight = dialogs::MulDiv(21, c.dpi, 96);
        const int width = dialogs::MulDiv(1024, c.dpi, 96), height = dialogs::MulDiv(768, c.dpi, 96);
        const lock::LockScreenLayout l = lock::LockScreenLayoutFor(base, width, height, editHeight);
        EXPECT_EQ(l.picture.width, c.pictureWidth);
        // As high as from the profile line to the buttons' foot, which grow with the font too.
        EXPECT_EQ(l.picture.height, l.unlock.top + l.unlock.height - l.profile.top);
        EXPECT_LE(l.picture.left + l.picture.width, width);
        // The buttons end above the scrolling text.
        EXPECT_LE(l.unlock.top + l.unlock.height, l.scroll.top);
        EXPECT_GE(l.unlock.height, editHeight * 3 / 4);
        const dialogs::Rect* others[] = {&l.password, &l.unlock, &l.shutDown, &l.scroll};
        for (const dialogs::Rect* r : others) {
            const bool apart = r->left + r->width <= l.picture.left || l.picture.left + l.picture.width <= r->left ||
                               r->top + r->height <= l.picture.top || l.picture.top + l.picture.height <= r->top;
            EXPECT_TRUE(apart) << r->left << "," << r->top;
        }
    }
}

// ---- Every monitor ----------------------------------------------------------------------

struct CoverCase {
    const char* what;
    std::vector<lock::Monitor> monitors;
    dialogs::Rect screen;   // the virtual screen
    dialogs::Rect primary;  // where the layout goes, in the cover's client coordinates
};

const dialogs::Rect kFallback{0, 0, 640, 480};

// clang-format off
const CoverCase kCoverCases[] = {
    {"one monitor", {{{0, 0, 1024, 768}, true}}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
    {"side by side", {{{0, 0, 1920, 1080}, true}, {{1920, 0, 1280, 1024}, false}}, {0, 0, 3200, 1080},
     {0, 0, 1920, 1080}},
    {"second on the left, higher", {{{0, 0, 1024, 768}, true}, {{-1280, -200, 1280, 1024}, false}},
     {-1280, -200, 2304, 1024}, {1280, 200, 1024, 768}},
    {"stacked below", {{{0, 0, 1024, 768}, true}, {{0, 768, 800, 600}, false}}, {0, 0, 1024, 1368},
     {0, 0, 1024, 768}},
    {"stacked above", {{{0, 0, 1024, 768}, true}, {{112, -600, 800, 600}, false}}, {0, -600, 1024, 1368},
     {0, 600, 1024, 768}},
    {"primary listed last", {{{1024, 0, 800, 600}, false}, {{-640, 0, 640, 480}, false}, {{0, 0, 1024, 768}, true}},
     {-640, 0, 2464, 768}, {640, 0, 1024, 768}},
    {"none marked primary", {{{-800, 0, 800, 600}, false}, {{0, 0, 1024, 768}, false}}, {-800, 0, 1824, 768},
     {0, 0, 800, 600}},
    {"no list", {}, kFallback, {0, 0, 640, 480}},
};
// clang-format on

void ExpectSameRect(const dialogs::Rect& actual, const dialogs::Rect& expected)
{
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
}

TEST(Cover, SpansEveryMonitorAndFindsThePrimaryInIt)
{
    for (const CoverCase& c : kCoverCases) {
        SCOPED_TRACE(c.what);
        const lock::Cover cover = lock::CoverFor(c.monitors, kFallback);
        ExpectSameRect(cover.screen, c.screen);
        ExpectSameRect(cover.primary, c.primary);
    }
}

TEST(Cover, LayoutLiesWithinThePrimaryMonitorAndFitsIt)
{
    const dialogs::DialogBase base{6, 13};
    for (const CoverCase& c : kCoverCases) {
        SCOPED_TRACE(c.what);
        const lock::Cover cover = lock::CoverFor(c.monitors, kFallback);
        const lock::LockScreenLayout l = lock::LockScreenLayoutOn(base, cover, 21);
        const dialogs::Rect& p = cover.primary;
        for (const dialogs::Rect* r : {&l.title, &l.profile, &l.prompt, &l.version, &l.password, &l.unlock, &l.shutDown,
                                       &l.picture, &l.scroll}) {
            EXPECT_GE(r->left, p.left);
            EXPECT_GE(r->top, p.top);
            EXPECT_LE(r->left + r->width, p.left + p.width);
            EXPECT_LE(r->top + r->height, p.top + p.height);
        }
        // Sized by the primary monitor, not by the whole cover.
        EXPECT_EQ(l.title.left + l.title.width + l.title.left - 2 * p.left, p.width);
        EXPECT_EQ(l.picture.left + l.picture.width + dialogs::X(base, 8), p.left + p.width);
        EXPECT_EQ(l.scroll.top + l.scroll.height + dialogs::Y(base, 24), p.top + p.height);
        EXPECT_EQ(l.version.top + dialogs::Y(base, 16), p.top + p.height);
    }
}

// ---- Guessing ---------------------------------------------------------------------------

TEST(GuessWait, StartsAfterFiveAndDoublesUpToFifteenMinutes)
{
    const struct {
        unsigned failures;
        std::uint64_t seconds;
    } cases[] = {{0, 0},   {1, 0},   {4, 0},    {5, 30},   {6, 60},        {7, 120},
                 {8, 240}, {9, 480}, {10, 900}, {11, 900}, {1000000, 900}, {~0u, 900}};
    for (const auto& c : cases)
        EXPECT_EQ(lock::WaitAfterFailures(c.failures), c.seconds * 1000) << c.failures << " failures";
}

TEST(GuessWait, ProgramThrottleRunsOnAClockThatMoves)
{
    lock::GuessThrottle& throttle = lock::ProgramGuessThrottle();
    throttle.Succeeded();
    for (unsigned i = 0; i < lock::kFreeTries; ++i)
        throttle.Failed();
    const std::uint64_t first = throttle.RemainingMs();
    EXPECT_GT(first, lock::kFirstWaitMs - 5000);
    EXPECT_LE(first, lock::kFirstWaitMs);
    throttle.Succeeded();
    EXPECT_FALSE(throttle.Waiting());
}

TEST_F(LockScreenLogicTest, EveryTryAfterTheFifthWrongOneWaitsLongerUpToTheCap)
{
    logic.password = "Secret";
    const std::uint64_t waits[] = {0, 0, 0, 0, 30, 60, 120, 240, 480, 900, 900};
    unsigned tries = 0;
    for (const std::uint64_t wait : waits) {
        SCOPED_TRACE("wrong password " + std::to_string(++tries));
        logic.TryUnlock("wrong");
        EXPECT_EQ(log.size(), tries) << "every checked try is logged";
        EXPECT_EQ(throttle.RemainingMs(), wait * 1000);
        Calls calls = view.Take();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "alarm " + kAlarm + " restart"), 1);
        if (wait == 0)
            continue;
        // A millisecond short of the wait: the right password, typed or set by another
        // program, is not even checked.
        nowMs += wait * 1000 - 1;
        logic.TryUnlock("Secret");
        logic.TryUnlock("wrong");
        EXPECT_EQ(log.size(), tries);
        EXPECT_EQ(view.Take(), Calls{}) << "UnLock did something during the wait";
        nowMs += 1;
    }
    logic.TryUnlock("Secret");
    EXPECT_EQ(log.back(), "Access Permitted");
    EXPECT_EQ(throttle.Failures(), 0u);
}

TEST_F(LockScreenLogicTest, CountGoesOnAcrossLocksUntilTheRightPassword)
{
    struct Lock {
        RecordingView view;
        LockScreenLogic logic;
        std::vector<std::string> log;
        Lock(const lock::LockState& state, lock::GuessThrottle& throttle) : logic(view, state, throttle)
        {
            logic.password = "Secret";
            logic.writeLog = [this](const std::string& line) { log.push_back(line); };
        }
    };
    state.adminPassword = "Boss";
    {
        Lock first(state, throttle);
        for (int i = 0; i < 3; ++i)
            first.logic.TryUnlock("guess");
    }
    {
        Lock second(state, throttle);
        second.logic.TryUnlock("guess");
        EXPECT_FALSE(throttle.Waiting());
        second.logic.TryUnlock("guess");
        EXPECT_EQ(throttle.RemainingMs(), 30000u) << "the fifth wrong password in a row, two locks on";
    }
    Lock third(state, throttle);
    third.logic.LockStep();
    EXPECT_EQ(third.view.Take(), (Calls{"entry closed", "prompt Incorrect password. Next try in 0:30 red"}))
        << "a new lock shows the wait at once";
    third.logic.TryUnlock("Boss");
    EXPECT_TRUE(third.log.empty());
    nowMs += 30000;
    third.logic.LockStep();
    EXPECT_EQ(third.view.Take(), (Calls{"entry open", "prompt Enter lock password: lime"}));
    // The administrator's password is a right one as well: it resets the count.
    third.logic.TryUnlock("Boss");
    EXPECT_EQ(third.log, std::vector<std::string>{"Access Permitted"});
    EXPECT_EQ(throttle.Failures(), 0u);

    Lock fourth(state, throttle);
    for (unsigned i = 1; i < lock::kFreeTries; ++i)
        fourth.logic.TryUnlock("guess");
    EXPECT_FALSE(throttle.Waiting()) << "the count started again from nothing";
    fourth.logic.TryUnlock("Bosss");
    EXPECT_TRUE(throttle.Waiting()) << "a wrong administrator's password counts the same";
}

TEST_F(LockScreenLogicTest, ScreenCountsTheWaitDownAndOpensTheFieldAtItsEnd)
{
    logic.password = "Secret";
    for (unsigned i = 1; i < lock::kFreeTries; ++i) {
        logic.TryUnlock("wrong");
        Ticks(2);
    }
    view.Take();
    logic.TryUnlock("wrong");
    EXPECT_EQ(view.Take(), (Calls{"prompt Incorrect password: red", "alarm " + kAlarm + " restart", "entry closed",
                                  "prompt Incorrect password. Next try in 0:30 red"}));

    // Passes within the same second change nothing; a new second shows at the next pass.
    nowMs += 400;
    logic.LockStep();
    logic.LockStep();
    EXPECT_EQ(view.Take(), Calls{});
    nowMs += 600;
    logic.LockStep();
    EXPECT_EQ(view.Take(), Calls{"prompt Incorrect password. Next try in 0:29 red"});

    // The alert's end turns "Shut Down" back but leaves the wait showing.
    Ticks(2);
    EXPECT_EQ(view.Take(), Calls{"shut down window text"});

    nowMs += 29000 - 1;
    logic.LockStep();
    EXPECT_EQ(view.Take(), Calls{"prompt Incorrect password. Next try in 0:01 red"});
    nowMs += 1;
    logic.LockStep();
    EXPECT_EQ(view.Take(), (Calls{"entry open", "prompt Enter lock password: lime"}));

    logic.TryUnlock("wrong");
    EXPECT_EQ(view.Take(), (Calls{"prompt Incorrect password: red", "alarm " + kAlarm + " restart", "entry closed",
                                  "prompt Incorrect password. Next try in 1:00 red"}));
}

TEST(GuessWait, TextShowsMinutesAndSeconds)
{
    const struct {
        std::uint64_t seconds;
        const char* text;
    } cases[] = {{30, "0:30"}, {1, "0:01"}, {60, "1:00"}, {69, "1:09"}, {899, "14:59"}, {900, "15:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(lock::WaitText(c.seconds), std::string("Incorrect password. Next try in ") + c.text);
}

// ---- The accepted password, for its upgrade ---------------------------------------------

TEST_F(LockScreenLogicTest, AnAcceptedPasswordIsReportedWithItsStoredFormAfterTheUnlock)
{
    struct Case {
        const char* what;
        std::string stored, admin, typed;
        const char* reported;  // "" none
    };
    const Case cases[] = {
        {"own plain value", "Secret", "Boss", "Secret", "profile Secret Secret"},
        {"own hash", kHashed, "", kHashedPlain, "profile"},
        {"administrator's", "Secret", kAdminHashed, kAdminPlain, "administrator"},
        {"no password set", "", "Boss", "x", ""},
        {"wrong password", "Secret", "Boss", "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingView caseView;
        lock::GuessThrottle caseThrottle([] { return std::uint64_t{0}; });
        LockScreenLogic caseLogic(caseView, state, caseThrottle);
        caseLogic.password = c.stored;
        state.adminPassword = c.admin;
        std::vector<std::string> reports;
        caseLogic.passwordAccepted = [&](lock::AcceptedPassword whose, const std::string& stored,
                                         const std::string& typed) {
            EXPECT_EQ(caseView.calls.back(), "unlock") << "reported before the unlock";
            EXPECT_EQ(stored, whose == lock::AcceptedPassword::Profile ? c.stored : c.admin);
            EXPECT_EQ(typed, c.typed);
            reports.push_back(whose == lock::AcceptedPassword::Profile ? "profile" : "administrator");
            if (stored == "Secret")
                reports.back() += " " + stored + " " + typed;
        };
        caseLogic.TryUnlock(c.typed);
        EXPECT_EQ(reports,
                  std::string(c.reported).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reported});
    }
}

// ---- Checks by the Vardex service ------------------------------------------------------

// With the service, a try is its question: nothing is checked, counted or logged here; the
// answer decides, and a wait it names holds the field as the local count would.
TEST_F(LockScreenLogicTest, WithTheServiceEachAnswerActsAsTheServiceSays)
{
    using Kind = service::CheckAnswer::Kind;
    const std::string wrongCalls[] = {"prompt Incorrect password: red", "alarm " + kAlarm + " restart"};
    struct Case {
        const char* what;
        std::optional<service::CheckAnswer> answer;
        Calls calls;
        std::uint64_t waitMs;
        const char* reported;  // "" none
    };
    const Case cases[] = {
        {"the own password", service::CheckAnswer{Kind::Profile, 0}, {"unlock"}, 0, "profile Secret"},
        {"the administrator's", service::CheckAnswer{Kind::Administrator, 0}, {"unlock"}, 0, "administrator Boss"},
        {"wrong, no wait yet", service::CheckAnswer{Kind::Wrong, 0}, {wrongCalls[0], wrongCalls[1]}, 0, ""},
        {"wrong, the fifth",
         service::CheckAnswer{Kind::Wrong, 30000},
         {wrongCalls[0], wrongCalls[1], "entry closed", "prompt Incorrect password. Next try in 0:30 red"},
         30000,
         ""},
        {"not checked: a wait runs",
         service::CheckAnswer{Kind::Waiting, 61500},
         {"entry closed", "prompt Incorrect password. Next try in 1:02 red"},
         61500,
         ""},
        {"no answer", std::nullopt, {"prompt No answer from the Vardex service: red"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingView caseView;
        lock::GuessThrottle caseThrottle([this] { return nowMs; });
        LockScreenLogic caseLogic(caseView, state, caseThrottle);
        caseLogic.password = "Secret";
        state.adminPassword = "Boss";
        std::vector<std::string> asked;
        std::vector<std::string> logged;
        std::vector<std::string> reports;
        caseLogic.writeLog = [&](const std::string& line) { logged.push_back(line); };
        caseLogic.askService = [&](const std::string& typed) { asked.push_back(typed); };
        caseLogic.passwordAccepted = [&](lock::AcceptedPassword whose, const std::string& stored,
                                         const std::string& typed) {
            EXPECT_EQ(typed, "typed");
            reports.push_back((whose == lock::AcceptedPassword::Profile ? "profile " : "administrator ") + stored);
        };

        // Right or wrong alike (the locally stored "Secret" is not what decides).
        caseLogic.TryUnlock("typed");
        EXPECT_TRUE(caseLogic.Asking());
        // Another try while the answer is awaited is not asked; neither is an empty field.
        caseLogic.TryUnlock("Secret");
        EXPECT_EQ(asked, std::vector<std::string>{"typed"});
        EXPECT_EQ(caseView.Take(), Calls{}) << "nothing shown before the answer";

        caseLogic.Answered(c.answer);
        EXPECT_FALSE(caseLogic.Asking());
        EXPECT_EQ(caseView.Take(), c.calls);
        EXPECT_EQ(caseThrottle.RemainingMs(), c.waitMs);
        EXPECT_TRUE(logged.empty()) << "the service writes the log";
        EXPECT_EQ(reports,
                  std::string(c.reported).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reported});
        // A second answer to the same question is nothing.
        caseLogic.Answered(service::CheckAnswer{Kind::Profile, 0});
        EXPECT_EQ(caseView.Take(), Calls{});

        // During a wait the service is not even asked.
        caseLogic.TryUnlock("again");
        EXPECT_EQ(asked.size(), c.waitMs ? 1u : 2u);
        EXPECT_EQ(caseLogic.Asking(), c.waitMs == 0);
        caseLogic.Answered(std::nullopt);
        caseLogic.TryUnlock("");
        EXPECT_FALSE(caseLogic.Asking());
    }
}

// At the hours' end the administrator's password, as the service answered it, offers more time
// instead of an unlock; the minutes chosen go to the service, and only its grant ends the lock.
// The account's own password unlocks as before and offers nothing.
TEST_F(LockScreenLogicTest, AtTheHoursEndTheAdministratorsPasswordOffersMoreTime)
{
    using Kind = service::CheckAnswer::Kind;
    state.timeExpired = true;
    std::vector<int> asked;
    bool grants = false;
    logic.password = "Secret";
    logic.askService = [](const std::string&) {};
    logic.grantMoreTime = [&](int minutes) {
        asked.push_back(minutes);
        return grants;
    };

    logic.TryUnlock("own");
    logic.Answered(service::CheckAnswer{Kind::Profile, 0});
    EXPECT_EQ(view.Take(), Calls{"unlock"}) << "the own password: the grace goes on";

    logic.TryUnlock("boss");
    logic.Answered(service::CheckAnswer{Kind::Administrator, 0});
    EXPECT_EQ(view.Take(), (Calls{"clear", "prompt More time for today: lime", "offer more time"}));
    logic.ChooseMoreTime(30);
    EXPECT_EQ(view.Take(), (Calls{"password again", "prompt No more time was granted: red"})) << "refused";

    grants = true;
    logic.TryUnlock("boss");
    logic.Answered(service::CheckAnswer{Kind::Administrator, 0});
    view.Take();
    logic.ChooseMoreTime(60);
    EXPECT_EQ(view.Take(), Calls{"unlock"});
    EXPECT_EQ(asked, (std::vector<int>{30, 60}));

    // Before the hours' end, or without the service's grant, the administrator unlocks.
    for (const bool expired : {false, true}) {
        state.timeExpired = expired;
        logic.grantMoreTime = expired ? nullptr : logic.grantMoreTime;
        logic.TryUnlock("boss");
        logic.Answered(service::CheckAnswer{Kind::Administrator, 0});
        EXPECT_EQ(view.Take(), Calls{"unlock"});
    }
}

TEST(ServiceRefusal, APromptSaysWhatTheServiceAnswered)
{
    using Kind = service::CheckAnswer::Kind;
    const struct {
        std::optional<service::CheckAnswer> answer;
        const char* text;
    } cases[] = {
        {service::CheckAnswer{Kind::Profile, 0}, ""},
        {service::CheckAnswer{Kind::Administrator, 0}, ""},
        {service::CheckAnswer{Kind::Wrong, 0}, "Incorrect Password"},
        {service::CheckAnswer{Kind::Wrong, 30000}, "Incorrect password. Next try in 0:30"},
        {service::CheckAnswer{Kind::Waiting, 899'001}, "Incorrect password. Next try in 15:00"},
        {std::nullopt, "The Vardex service does not answer."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lock::RefusalOf(c.answer), c.text);
}

}  // namespace
