// The keys a running lock holds back, as sequences of keys going down and up, the way the
// keyboard hook sees them.
#include "lock/key_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace lock::keys;

constexpr unsigned kA = 'A';
constexpr unsigned kD = 'D';
constexpr unsigned kL = 'L';
constexpr unsigned kR = 'R';
constexpr unsigned kF4 = 0x73;
constexpr unsigned kSpace = 0x20;
constexpr unsigned kReturn = 0x0D;
constexpr unsigned kDelete = 0x2E;

// A key going down (+) or up (-), and whether the rules must hold it back.
struct Event {
    unsigned key;
    bool down;
    bool held;
};
Event Down(unsigned key, bool held) { return {key, true, held}; }
Event Up(unsigned key, bool held) { return {key, false, held}; }

struct Sequence {
    const char* name;
    std::vector<unsigned> downBefore;  // down when the lock began
    std::vector<Event> events;
};

void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class KeyRulesTest : public testing::TestWithParam<Sequence> {};

TEST_P(KeyRulesTest, HoldsExactlyTheChordsThatLeaveTheLock)
{
    const Sequence& s = GetParam();
    lock::KeyRules r(s.downBefore);
    for (std::size_t i = 0; i < s.events.size(); ++i) {
        const Event& e = s.events[i];
        EXPECT_EQ(r.Holds(e.key, e.down), e.held)
            << "event " << i << ": key 0x" << std::hex << e.key << (e.down ? " down" : " up");
    }
}

// clang-format off
const Sequence kSequences[] = {
    {"TypingGoesOn",
     {},
     {Down(kA, false), Up(kA, false), Down(kShift, false), Down(kA, false), Up(kA, false), Up(kShift, false),
      Down(kReturn, false), Up(kReturn, false), Down(kDelete, false), Up(kDelete, false)}},
    {"EscAloneGoesOnAndEmptiesTheField", {}, {Down(kEscape, false), Up(kEscape, false)}},
    {"TabAloneGoesOn", {}, {Down(kTab, false), Up(kTab, false)}},
    {"AltTab",
     {},
     {Down(kLeftAlt, false), Down(kTab, true), Up(kTab, true), Down(kTab, true), Up(kTab, true),
      Up(kLeftAlt, false)}},
    {"AltTabWithTheGenericAltCode", {}, {Down(kAlt, false), Down(kTab, true), Up(kTab, true), Up(kAlt, false)}},
    {"RightAltShiftTab",
     {},
     {Down(kRightAlt, false), Down(kLeftShift, false), Down(kTab, true), Up(kTab, true), Up(kLeftShift, false),
      Up(kRightAlt, false)}},
    {"AltEsc", {}, {Down(kLeftAlt, false), Down(kEscape, true), Up(kEscape, true), Up(kLeftAlt, false)}},
    {"CtrlEsc", {}, {Down(kLeftControl, false), Down(kEscape, true), Up(kEscape, true), Up(kLeftControl, false)}},
    {"CtrlShiftEsc",
     {},
     {Down(kRightControl, false), Down(kRightShift, false), Down(kEscape, true), Up(kEscape, true),
      Up(kRightShift, false), Up(kRightControl, false)}},
    {"WindowsKeyAlone", {}, {Down(kLeftWindows, true), Up(kLeftWindows, true)}},
    {"RightWindowsKeyRepeating",
     {},
     {Down(kRightWindows, true), Down(kRightWindows, true), Down(kRightWindows, true), Up(kRightWindows, true)}},
    {"WinR", {}, {Down(kLeftWindows, true), Down(kR, true), Up(kR, true), Up(kLeftWindows, true)}},
    {"WinDReleasedInTheOtherOrder", {}, {Down(kLeftWindows, true), Down(kD, true), Up(kLeftWindows, true), Up(kD, true)}},
    {"WinTab", {}, {Down(kRightWindows, true), Down(kTab, true), Up(kTab, true), Up(kRightWindows, true)}},
    {"WinShiftWithALetter",
     {},
     {Down(kLeftWindows, true), Down(kLeftShift, false), Down(kA, true), Up(kA, true), Up(kLeftShift, false),
      Up(kLeftWindows, true)}},
    // The system asks for these itself: the lock screen ignores them, and they pass.
    {"AltF4AndAltSpaceGoOn",
     {},
     {Down(kLeftAlt, false), Down(kF4, false), Up(kF4, false), Down(kSpace, false), Up(kSpace, false),
      Up(kLeftAlt, false)}},
    // The modifiers are the rules' own count: an Alt already released no longer holds Tab.
    {"AltReleasedThenTab", {}, {Down(kLeftAlt, false), Up(kLeftAlt, false), Down(kTab, false), Up(kTab, false)}},
    {"BothAltsOneReleased",
     {},
     {Down(kLeftAlt, false), Down(kRightAlt, false), Up(kLeftAlt, false), Down(kTab, true), Up(kTab, true),
      Up(kRightAlt, false)}},
    // A key let through stays let through until it goes up, Alt pressed meanwhile or not:
    // the system must see it go up.
    {"TabDownBeforeAlt",
     {},
     {Down(kTab, false), Down(kLeftAlt, false), Down(kTab, false), Up(kTab, false), Down(kTab, true), Up(kTab, true),
      Up(kLeftAlt, false)}},
    // Down before the lock: the system saw it go down, so it sees it go up; chords with it are held.
    {"AltDownBeforeTheLock", {kLeftAlt}, {Down(kTab, true), Up(kTab, true), Up(kLeftAlt, false)}},
    {"WindowsKeyDownBeforeTheLock",
     {kLeftWindows},
     {Down(kL, true), Up(kL, true), Down(kLeftWindows, false), Up(kLeftWindows, false), Down(kL, false),
      Up(kL, false)}},
    {"UpWithoutDownGoesOn", {}, {Up(kTab, false), Up(kLeftWindows, false)}},
    {"CodesBeyondTheTableGoOn", {}, {Down(300, false), Up(300, false)}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Sequences, KeyRulesTest, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

}  // namespace
