#include "config/settings_model.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lock/lock_state.h"
#include "store/convert.h"
#include "store/dstorage.h"
#include "store/identity.h"

namespace config {

const char kBootFileName[] = "c:\\msdos.sys";

namespace {

constexpr bool kScrambleSettings = true;
const char kGlobal[] = "";
const char kOptions[] = "Options";
const char kLogonKey[] = "Network\\Logon";
const char kValidation[] = "MustBeValidated";
constexpr int kPowerModes = 4;
constexpr int kLockStyles = 2;

constexpr double kMillisecondsPerDay = 86400000.0;

// To the millisecond: a date added to a time leaves noise in the last digits of the fraction,
// which would otherwise be written out (17:30 on a date as 0.729166666664241).
double TimeOfDay(double dateTime)
{
    const double ms = std::round((dateTime - std::floor(dateTime)) * kMillisecondsPerDay);
    return ms >= kMillisecondsPerDay ? 0 : ms / kMillisecondsPerDay;
}

// A radio group shows one of its buttons or none (-1); it cannot show an index it lacks.
int RadioIndex(int value, int count)
{
    return value >= -1 && value < count ? value : -1;
}

}  // namespace

std::string BoolToDigit(bool value)
{
    return value ? "1" : "0";
}

// The stored text of one key, as text, flag or number. Numbers are read with "0" in front,
// so an empty or missing value reads as 0.
class SettingsModel::Reader {
public:
    Reader(TDStorage& store, char decimalSeparator) : store_(store), separator_(decimalSeparator) {}

    std::string Text(const std::string& section, const std::string& key)
    {
        std::string value;
        store_.ReadString(section, key, value);
        return value;
    }
    bool Has(const std::string& section, const std::string& key)
    {
        std::string value;
        return store_.ReadString(section, key, value);
    }
    bool Flag(const std::string& section, const std::string& key) { return Text(section, key) == "1"; }
    std::int32_t Number(const std::string& section, const std::string& key)
    {
        return StrToInt("0" + Text(section, key));
    }
    double Time(const std::string& section, const std::string& key)
    {
        return StrToFloat("0" + Text(section, key), separator_);
    }
    std::vector<std::string> Lines(const std::string& section, const std::string& key)
    {
        std::vector<std::string> lines;
        store_.ReadStrings(section, key, lines);
        return lines;
    }

private:
    TDStorage& store_;
    char separator_;
};

SettingsModel::SettingsModel(SettingsEnvironment environment) : env_(std::move(environment)) {}

template <class T>
void SettingsModel::SetClickable(T& field, const T& value)
{
    if (field == value) return;
    field = value;
    ActionModifySettingsExecute();
}

void SettingsModel::SetTimeLimitCheckBox(bool value)
{
    if (settings_.timeLimitChecked == value) return;
    settings_.timeLimitChecked = value;
    OnTimeRestrictionChange();
}

// A picker edits the time of day and keeps its date. Setting it from code fires nothing.
void SettingsModel::SetPickerTime(double& picker, double time)
{
    picker = std::floor(picker) + TimeOfDay(time);
}

void SettingsModel::StatusBar()
{
    if (env_.setStatusBar) env_.setStatusBar();
}

// Only Windows 95 and 98 have the file; elsewhere its options mean nothing.
bool SettingsModel::BootFileExists()
{
    return env_.files.get().GetAttributes(env_.bootFileName) != platform::kInvalidAttributes;
}

void SettingsModel::ReadSelectedProfile(Reader& in, const std::string& section)
{
    settings_.adminPagePassword = in.Text(section, "LockPwd");
    SetPickerTime(settings_.leftPicker, in.Time(section, "LeftTimeBound"));
    SetPickerTime(settings_.rightPicker, in.Time(section, "RightTimeBound"));
    SetTimeLimitCheckBox(in.Flag(section, "TimeLimit"));
}

void SettingsModel::ActionReLoadSettingsExecute()
{
    Settings& s = settings_;
    s.SettingsLoaded = false;
    const std::unique_ptr<platform::Registry> reg = env_.newRegistry ? env_.newRegistry() : nullptr;
    TDStorage store(env_.settingsFileName, kScrambleSettings, env_.files);
    Reader in(store, env_.decimalSeparator);
    std::string profile = env_.currentProfile;

    s.LeftTimeBound = in.Time(profile, "LeftTimeBound");
    s.RightTimeBound = in.Time(profile, "RightTimeBound");
    s.TimeLimit = in.Flag(profile, "TimeLimit");
    s.lockPassword = in.Text(profile, "LockPwd");

    // Until its first save a profile runs on the ".Default" options.
    if (!in.Has(profile, "ProfileName")) profile = store::kDefaultProfile;

    SetClickable(s.timeOutText, std::to_string(in.Number(profile, "TimeOut")));
    SetClickable(s.powerMode, RadioIndex(in.Number(profile, "PowerMode"), kPowerModes));
    SetClickable(s.shutDown, in.Flag(profile, "ShutDown"));
    SetClickable(s.startUp, in.Flag(profile, "StartUp"));
    SetClickable(s.lockStyle, RadioIndex(in.Number(profile, "LockStyle"), kLockStyles));
    SetClickable(s.logFile, in.Flag(profile, "LogFile"));
    SetClickable(s.scrollText, in.Lines(profile, "Text"));

    s.hotKey = static_cast<std::uint16_t>(in.Number(kGlobal, "HotKey"));
    if (env_.setVardexHotKey) env_.setVardexHotKey();

    const std::string admin = in.Text(kGlobal, "Admin");
    s.adminTabVisible = admin.empty() || admin == env_.currentUserName;
    SetClickable(s.adminChecked, !admin.empty());
    if (!admin.empty()) lock::AdminPassword = in.Text(store::ProfileNameOf(env_.newRegistry, admin), "LockPwd");

    if (s.adminTabVisible) {
        if (s.usersComboText.empty()) {
            store::GetUserProfiles(env_.newRegistry, s.usersComboItems, false);
        } else {
            ReadSelectedProfile(in, s.usersComboText);
        }

        s.bootOptionsEnabled = BootFileExists();
        if (s.bootOptionsEnabled) {
            store.SetFile(env_.bootFileName, false);
            SetClickable(s.bootKeysChecked, in.Text(kOptions, "BootKeys") == "0");
            SetClickable(s.bootMenuChecked, in.Flag(kOptions, "BootMenu"));
        }

        std::string validation;
        store::ReadRegValue(reg.get(), platform::RootKey::LocalMachine, kLogonKey, kValidation, validation);
        SetClickable(s.userValidationChecked, validation == "1");
    }

    s.SettingsLoaded = true;
    s.modified = false;
    StatusBar();
}

void SettingsModel::ActionSaveSettingsExecute()
{
    Settings& s = settings_;
    const std::unique_ptr<platform::Registry> reg = env_.newRegistry ? env_.newRegistry() : nullptr;
    TDStorage store(env_.settingsFileName, kScrambleSettings, env_.files);
    const std::string& profile = env_.currentProfile;

    // A password from an older file is hashed here. With the current profile on both
    // buttons they get one hash, so both keep showing what the file holds.
    const std::string ownBefore = s.lockPassword;
    const std::string ownStored = store::ForStorage(ownBefore, env_.passwordIterations);

    store.WriteString(profile, "ProfileName", profile);
    store.WriteString(profile, "LockPwd", ownStored);
    s.lockPassword = ownStored;
    store.WriteString(profile, "TimeOut", std::to_string(StrToInt("0" + s.timeOutText)));
    store.WriteString(profile, "PowerMode", std::to_string(s.powerMode));
    store.WriteString(profile, "LockStyle", std::to_string(s.lockStyle));
    store.WriteString(profile, "ShutDown", BoolToDigit(s.shutDown));
    store.WriteString(profile, "StartUp", BoolToDigit(s.startUp));
    store.WriteString(profile, "LogFile", BoolToDigit(s.logFile));
    store.WriteStrings(profile, "Text", s.scrollText);

    if (s.adminTabVisible) {
        lock::AdminPassword = s.lockPassword;
        store.WriteString(kGlobal, "HotKey", std::to_string(s.hotKey));
        store.WriteString(kGlobal, "Admin", s.adminChecked ? env_.currentUserName : "");

        if (!s.usersComboText.empty()) {
            const std::string& selected = s.usersComboText;
            const std::string stored = selected == profile && s.adminPagePassword == ownBefore
                                           ? ownStored
                                           : store::ForStorage(s.adminPagePassword, env_.passwordIterations);
            store.WriteString(selected, "LockPwd", stored);
            s.adminPagePassword = stored;
            store.WriteString(selected, "LeftTimeBound", FloatToStr(TimeOfDay(s.leftPicker), env_.decimalSeparator));
            store.WriteString(selected, "RightTimeBound",
                              FloatToStr(TimeOfDay(s.rightPicker), env_.decimalSeparator));
            store.WriteString(selected, "TimeLimit", BoolToDigit(s.timeLimitChecked));
        }

        // A file that appeared since the load is left alone: the check boxes do not hold its values.
        if (!BootFileExists()) s.bootOptionsEnabled = false;
        if (s.bootOptionsEnabled) {
            store.SetFile(env_.bootFileName, false);
            store.WriteString(kOptions, "BootKeys", BoolToDigit(!s.bootKeysChecked));
            store.WriteString(kOptions, "BootMenu", BoolToDigit(s.bootMenuChecked));
        }

        store::WriteRegValue(reg.get(), platform::RootKey::LocalMachine, kLogonKey, kValidation,
                             BoolToDigit(s.userValidationChecked), store::kRegInteger);
    }

    s.modified = false;
    StatusBar();
}

void SettingsModel::ActionModifySettingsExecute()
{
    if (!settings_.SettingsLoaded) return;
    settings_.modified = true;
    StatusBar();
}

void SettingsModel::OnUserProfileChange()
{
    Settings& s = settings_;
    if (s.usersComboText.empty()) return;
    const std::string selected = s.usersComboText;

    // Left false when the file fails: edits then mark nothing until a load succeeds.
    s.SettingsLoaded = false;
    TDStorage store(env_.settingsFileName, kScrambleSettings, env_.files);
    Reader in(store, env_.decimalSeparator);

    ReadSelectedProfile(in, selected);
    s.adminPagePasswordEnabled = true;
    s.pickersEnabled = true;
    s.timeLimitCheckEnabled = true;

    s.SettingsLoaded = true;
}

void SettingsModel::OnTimeRestrictionChange()
{
    Settings& s = settings_;
    if (s.usersComboText == env_.currentProfile) {
        s.LeftTimeBound = TimeOfDay(s.leftPicker);
        s.RightTimeBound = TimeOfDay(s.rightPicker);
        s.TimeLimit = s.timeLimitChecked;
        lock::TimeExpired = false;
    }
    ActionModifySettingsExecute();
}

void SettingsModel::PwdBitBtnClick(PasswordButton sender, const std::string& caption)
{
    Settings& s = settings_;
    std::string& hint = sender == PasswordButton::Own ? s.lockPassword : s.adminPagePassword;
    const std::string old = hint;

    // The dialog never sees the stored value: a placeholder stands for any password.
    std::string first = store::PasswordPrefill(old);
    std::string second = first;
    if (!env_.newPasswordPrompt) return;
    if (!env_.newPasswordPrompt(caption, "Enter password:", "Confirm password:", first, second)) return;
    if (first != second) {
        if (env_.messageBox) env_.messageBox("The same password must be entered twice.", "Warning", kWarningBox);
        return;
    }
    const std::string stored = store::PasswordFromDialog(old, first, env_.passwordIterations);
    if (stored == old) return;  // the placeholder typed again: the password stays

    if (s.usersComboText == env_.currentProfile) {
        s.lockPassword = stored;
        s.adminPagePassword = stored;
    } else {
        hint = stored;
    }
    ActionModifySettingsExecute();
}

}  // namespace config
