// The configuration window's settings as a plain record. The window binds its controls to
// these fields and the rest of the program reads them, so an edit counts at once, before it
// is saved; the current profile's working hours are the exception: they follow the file
// alone. Field names follow the control that shows each value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/working_hours.h"
#include "platform/shortcut.h"

namespace config {

struct Settings {
    // General tab. Passwords are stored forms (store/password_store.h), never plain input.
    std::string lockPassword;        // passwordButton_'s hint: the current profile's password
    std::string timeOutText = "15";  // timeOutEdit_'s text: seconds of the monitor time-out
    int powerMode = 0;               // powerModeGroup_: 0 None, 1 Blank Screen, 2 Suspend, 3 StandBy
    int lockStyle = 0;               // lockStyleGroup_: 0 Vardex Screen, 1 Screen Saver
    bool shutDown = false;           // shutDownCheck_
    bool startUp = false;            // startUpCheck_
    // ScrollText and LogFile tabs.
    std::vector<std::string> scrollText;  // scrollTextEdit_'s lines
    bool logFile = false;                 // logCheck_

    // Admin tab.
    bool adminTabVisible = false;
    std::string selectedProfile;            // profileCombo_: the selected profile's section, "" for none
    std::vector<std::string> profileNames;  // its list, as shown: account names
    // The section of each entry of profileNames: the account's SID, or the name itself where
    // users are known by name.
    std::vector<std::string> profileSections;
    std::string administratorText;  // "I am Admin only"'s tooltip: who acts as the administrator
    std::string selectedPassword;   // profilePasswordButton_'s hint: the selected profile's password
    bool selectedPasswordEnabled = false;
    double hoursStart = 0;  // hoursStartPicker_: date-time, its time of day counts
    double hoursStop = 0;   // hoursStopPicker_
    bool hoursEnabled = false;
    Week selectedWeek{};            // the selected profile's days of their own
    Allowance selectedAllowance{};  // its minutes of use a day
    bool timeLimit = false;         // timeLimitCheck_
    bool timeLimitEnabled = false;
    bool adminOnly = false;          // adminOnlyCheck_, "I am Admin only"
    bool bootKeysDisabled = false;   // bootKeysCheck_, "Disable Boot Keys"
    bool bootMenu = false;           // bootMenuCheck_, "Enable Boot Menu"
    bool bootOptionsEnabled = true;  // both boot check boxes; off without a boot file
    // On Windows NT: the boot options as Windows held them at the load (applied through the
    // service when a save changes them).
    bool bootOptionsFromWindows = false;
    bool windowsBootKeysDisabled = false;
    bool windowsBootMenu = false;
    bool userValidation = false;                              // userValidationCheck_
    bool userValidationEnabled = true;                        // off on Windows NT, which has no network logon key
    std::uint16_t hotKey = platform::kShortCutCtrlBackquote;  // hotKeyField_

    // saveAction_ and reloadAction_ enabled: there are unsaved edits.
    bool modified = false;

    // Fields of the main window.
    bool loaded = false;  // false while a load or a selection fills the controls
    // The current profile's working hours, fractions of a day, as last loaded or saved: never
    // from a control, which another program can set.
    double currentHoursStart = 0;
    double currentHoursStop = 0;
    bool currentTimeLimit = false;  // the current profile's time restriction is on
    // The zone the hours were saved in (universal = local + bias minutes); judged in the
    // current zone when the file does not say.
    bool currentZoneKept = false;
    int currentZoneBias = 0;
    Week currentWeek{};
    Allowance currentAllowance{};
};

}  // namespace config
