// The configuration window's settings as a plain record. The window binds its controls to
// these fields and the rest of the program reads them, so an edit counts at once, before it
// is saved. Field names follow the control that shows each value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Settings {
    // General tab. Passwords are stored forms (store/password_store.h), never plain input.
    std::string lockPassword;          // PwdBitBtn's hint: CurrentProfile's password
    std::string timeOutText = "15";    // TimeOutEdit's text: seconds of the monitor time-out
    int powerMode = 0;                 // PowerModeGroup: 0 None, 1 Blank Screen, 2 Suspend, 3 StandBy
    int lockStyle = 0;                 // LockStyleGroup: 0 Vardex Screen, 1 Screen Saver
    bool shutDown = false;             // ShutDownCheckBox
    bool startUp = false;              // StartUpCheckBox
    // ScrollText and LogFile tabs.
    std::vector<std::string> scrollText;  // ScrollTextMemo's lines
    bool logFile = false;                 // LogFileCheckBox

    // Admin tab.
    bool adminTabVisible = false;
    std::string usersComboText;                // UsersComboBox: the selected profile, "" for none
    std::vector<std::string> usersComboItems;  // its list
    std::string adminPagePassword;             // PwdABitBtn's hint: the selected profile's password
    bool adminPagePasswordEnabled = false;
    double leftPicker = 0;                     // LDateTimePicker: date-time, its time of day counts
    double rightPicker = 0;                    // RDateTimePicker
    bool pickersEnabled = false;
    bool timeLimitChecked = false;             // TimeLimitCheckBox
    bool timeLimitCheckEnabled = false;
    bool adminChecked = false;                 // AdminCheckBox, "I am Admin only"
    bool bootKeysChecked = false;              // BootKeysCheckBox, "Disable Boot Keys"
    bool bootMenuChecked = false;              // BootMenuCheckBox, "Enable Boot Menu"
    bool bootOptionsEnabled = true;            // both boot check boxes; off without a boot file
    bool userValidationChecked = false;        // UserValidationCheckBox
    std::uint16_t hotKey = 16576;              // VardexHotKey: Ctrl plus key code 0xC0

    // ActionSaveSettings and ActionReLoadSettings enabled: there are unsaved edits.
    bool modified = false;

    // Fields of the main window.
    bool SettingsLoaded = false;  // false while a load or a selection fills the controls
    double LeftTimeBound = 0;     // CurrentProfile's working hours, fractions of a day
    double RightTimeBound = 0;
    bool TimeLimit = false;       // CurrentProfile's time restriction is on
};
