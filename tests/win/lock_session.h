// A fixture for tests that run real locks in-process: message boxes caught at the
// application's seam, shutdown and sound kept away from the machine, a watchdog for a lock
// whose user script got lost, and the desktop given back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lock/lock_driver.h"
#include "lock/lock_screen.h"
#include "lock/lock_state.h"
#include "lock/system_controls.h"
#include "tests/win/user_script.h"

// The lock screen of this thread, or null.
lock::LockScreen* FindLockScreen();
// The lock screen; throws when there is none.
lock::LockScreen& LockForm();

class LockSession : public ::testing::Test {
protected:
    using Step = UserScript::Step;

    void SetUp() override;
    void TearDown() override;

    // Runs a lock with this password while a user plays the steps; false when the user did not
    // get to the end of them.
    bool Lock(std::vector<Step> steps, const std::string& password, const lock::LogWriter& writeLog);

    // The lock screen up and in front.
    static bool Locked();
    static Step Type(const std::string& text);
    static Step FieldReads(const std::string& text);
    static Step Press(UINT key);
    static Step ClickUnLock();

    std::vector<std::string> reports;  // texts of the message boxes shown
    lock::LockState state;             // what the configuration window would feed the lock

private:
    ui::Application::MessageBoxFunction previousBox_;
    lock::ScopedSystemCalls calls_{Guarded()};
    static lock::SystemCalls Guarded();
};
