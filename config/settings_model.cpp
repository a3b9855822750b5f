#include "config/settings_model.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "config/time_of_day.h"
#include "config/working_hours.h"
#include "service/boot_options.h"
#include "store/convert.h"
#include "store/identity.h"
#include "store/memory_file.h"
#include "store/settings_file.h"

namespace config {

const char kBootFileName[] = "c:\\msdos.sys";

namespace {

constexpr auto kScrambleSettings = store::Scrambling::Scrambled;
const char kGlobal[] = "";
const char kOptions[] = "Options";
const char kLogonKey[] = "Network\\Logon";
const char kValidation[] = "MustBeValidated";
constexpr int kPowerModes = 4;
constexpr int kLockStyles = 2;

// A choice the group lacks would check no button and be saved as -1, which the next load
// refuses: it reads as the first choice, the default.
int ChoiceIndex(int value, int count) { return value >= 0 && value < count ? value : 0; }

// The settings file held in memory while a save builds the copy the service is asked to write;
// every other file (the boot file) is the real one.
class HeldSettings : public platform::FileSystem {
public:
    HeldSettings(platform::FileSystem& files, const std::string& fileName)
        : files_(files),
          held_(fileName, files.ReadAll(fileName)),
          fileName_(fileName),
          tempName_(store::TempFileName(fileName))
    {
    }
    const std::string& Content() const { return held_.Content(); }

    std::string ReadAll(const std::string& path) override { return Of(path).ReadAll(path); }
    void WriteAll(const std::string& path, const std::string& content) override { Of(path).WriteAll(path, content); }
    void AppendText(const std::string& path, const std::string& text) override { Of(path).AppendText(path, text); }
    std::uint32_t GetAttributes(const std::string& path) override { return Of(path).GetAttributes(path); }
    bool SetAttributes(const std::string& path, std::uint32_t attributes) override
    {
        return Of(path).SetAttributes(path, attributes);
    }
    int CopyOver(const std::string& source, const std::string& target) override
    {
        return Of(target).CopyOver(source, target);
    }
    bool Delete(const std::string& path) override { return Of(path).Delete(path); }

private:
    platform::FileSystem& Of(const std::string& path)
    {
        return path == fileName_ || path == tempName_ ? static_cast<platform::FileSystem&>(held_) : files_;
    }

    platform::FileSystem& files_;
    store::MemoryFile held_;
    std::string fileName_;
    std::string tempName_;
};

}  // namespace

std::string BoolToDigit(bool value) { return value ? "1" : "0"; }

// A key an older file never had stays out of it until it says something.
void WriteUnlessEmpty(store::SettingsFile& store, const std::string& section, const char* key, const std::string& value)
{
    std::string old;
    if (!value.empty() || store.ReadString(section, key, old))
        store.WriteString(section, key, value);
}

std::string TimeOutInRange(const std::string& text)
{
    const std::int32_t seconds = store::ParseInt("0" + text);
    return std::to_string(seconds < kMinTimeOut ? kMinTimeOut : seconds > kMaxTimeOut ? kMaxTimeOut : seconds);
}

std::vector<std::string> StorableLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string kept;
        for (const char c : line) {
            if (c != '\x03' && c != '\x04')
                kept += c;
        }
        // A line of nothing but such characters goes; an empty line stays a line.
        if (kept.empty() && !line.empty())
            continue;
        out.push_back(kept);
    }
    return out;
}

char SettingsModel::DecimalSeparator() const
{
    return env_.readDecimalSeparator ? env_.readDecimalSeparator() : env_.decimalSeparator;
}

// The stored text of one key, as text, flag or number. Numbers are read with "0" in front,
// so an empty or missing value reads as 0.
class SettingsModel::Reader {
public:
    Reader(store::SettingsFile& store, char decimalSeparator) : store_(store), separator_(decimalSeparator) {}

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
    std::function<bool(const std::string&, const std::string&)> HasKey()
    {
        return [this](const std::string& section, const std::string& key) { return Has(section, key); };
    }
    bool Flag(const std::string& section, const std::string& key) { return Text(section, key) == "1"; }
    std::int32_t Number(const std::string& section, const std::string& key)
    {
        return store::ParseInt("0" + Text(section, key));
    }
    double Time(const std::string& section, const std::string& key)
    {
        return TimeBoundFromText("0" + Text(section, key), separator_);
    }
    std::vector<std::string> Lines(const std::string& section, const std::string& key)
    {
        std::vector<std::string> lines;
        store_.ReadStrings(section, key, lines);
        return lines;
    }

private:
    store::SettingsFile& store_;
    char separator_;
};

SettingsModel::SettingsModel(SettingsEnvironment environment, lock::LockState& lockState)
    : env_(std::move(environment)), lockState_(lockState)
{
}

template <class T>
void SettingsModel::SetClickable(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    MarkModified();
}

void SettingsModel::SetTimeLimitCheckBox(bool value)
{
    if (settings_.timeLimit == value)
        return;
    settings_.timeLimit = value;
    TimeRestrictionChanged();
}

// A picker edits the time of day and keeps its date. Setting it from code fires nothing.
void SettingsModel::SetPickerTime(double& picker, double time) { picker = std::floor(picker) + TimeOfDay(time); }

void SettingsModel::UpdateStatusBar()
{
    if (env_.updateStatusBar)
        env_.updateStatusBar();
}

// Only Windows 95 and 98 have the file; elsewhere its options mean nothing.
void SettingsModel::ReadWindowsBootOptions()
{
    Settings& s = settings_;
    std::string answerText;
    try {
        answerText = env_.sendToService(
            service::FormatRequest({service::RequestKind::BootOptions, service::kReadBootOptions, ""}));
    } catch (const std::runtime_error&) {
        return;
    }
    service::Answer answer;
    service::BootOptions options;
    // Refused (not the administrator) or not readable: the boxes stay greyed and unchecked.
    if (!service::ParseAnswer(answerText, answer) || answer.kind != service::Answer::Kind::Done ||
        !service::ParseBootOptions(answer.body, options))
        return;
    s.bootOptionsEnabled = true;
    s.bootOptionsFromWindows = true;
    s.windowsBootKeysDisabled = options.keysDisabled;
    s.windowsBootMenu = options.menu;
    SetClickable(s.bootKeysDisabled, options.keysDisabled);
    SetClickable(s.bootMenu, options.menu);
}

void SettingsModel::ApplyWindowsBootOptions()
{
    Settings& s = settings_;
    // Windows' boot configuration is touched only when the boxes were changed.
    if (s.bootKeysDisabled == s.windowsBootKeysDisabled && s.bootMenu == s.windowsBootMenu)
        return;
    const service::BootOptions options{s.bootKeysDisabled, s.bootMenu};
    service::ThrowUnlessDone(env_.sendToService(service::FormatRequest(
        {service::RequestKind::BootOptions, service::kSetBootOptions, service::FormatBootOptions(options)})));
    s.windowsBootKeysDisabled = options.keysDisabled;
    s.windowsBootMenu = options.menu;
}

bool SettingsModel::BootFileExists()
{
    return env_.files.get().GetAttributes(env_.bootFileName) != platform::kInvalidAttributes;
}

// What an account without keys of its own shows is what it runs on: saved from the Admin
// page, ".Default"'s password and hours become its own, never empty ones.
void SettingsModel::ReadSelectedProfile(Reader& in, const std::string& section)
{
    const std::string passwordSection = store::SectionFor(section, store::KeyGroup::Password, in.HasKey());
    const std::string hoursSection = store::SectionFor(section, store::KeyGroup::Hours, in.HasKey());
    settings_.selectedPassword = in.Text(passwordSection, "LockPwd");
    SetPickerTime(settings_.hoursStart, in.Time(hoursSection, "LeftTimeBound"));
    SetPickerTime(settings_.hoursStop, in.Time(hoursSection, "RightTimeBound"));
    SetTimeLimitCheckBox(in.Flag(hoursSection, "TimeLimit"));
    settings_.selectedWeek = ParseWeek(in.Text(hoursSection, kWeekHoursKey));
    settings_.selectedAllowance = ParseAllowance(in.Text(hoursSection, kDailyAllowanceKey));
}

std::string SettingsModel::AdminSectionOf(const std::string& admin) const
{
    if (admin.empty())
        return {};
    if (store::IsSidText(admin))
        return admin;
    if (env_.adminSectionOf) {
        const std::string section = env_.adminSectionOf(admin);
        if (!section.empty())
            return section;
    }
    return store::ProfileNameOf(env_.newRegistry, admin);
}

platform::Account SettingsModel::CurrentAccount() const
{
    const bool bySid = store::IsSidText(env_.currentProfile);
    return {bySid ? env_.currentProfile : std::string(), env_.currentUserName, env_.administratorsMember};
}

void SettingsModel::ListProfiles()
{
    Settings& s = settings_;
    if (!env_.logonAccounts) {
        store::GetUserProfiles(env_.newRegistry, s.profileNames, store::ProfileEntries::NamesOnly);
        s.profileSections = s.profileNames;
        return;
    }
    s.profileNames.clear();
    s.profileSections.clear();
    for (const platform::Account& account : env_.logonAccounts()) {
        s.profileNames.push_back(account.name);
        s.profileSections.push_back(account.sid);
    }
    s.profileNames.push_back(store::kDefaultProfile);
    s.profileSections.push_back(store::kDefaultProfile);
}

void SettingsModel::ReloadSettings()
{
    Settings& s = settings_;
    s.loaded = false;
    const std::unique_ptr<platform::Registry> reg = env_.newRegistry ? env_.newRegistry() : nullptr;
    store::SettingsFile store(env_.settingsFileName, kScrambleSettings, env_.files);
    Reader in(store, DecimalSeparator());
    const std::string& own = env_.currentProfile;

    // The service judges the same hours by the same reading.
    const WorkingHours hours = ReadWorkingHours(store, own, DecimalSeparator());
    s.currentHoursStart = hours.start;
    s.currentHoursStop = hours.stop;
    s.currentTimeLimit = hours.limited;
    s.currentZoneKept = hours.zoneKept;
    s.currentZoneBias = hours.zoneBias;
    s.currentWeek = hours.week;
    s.currentAllowance = hours.allowance;
    s.lockPassword = in.Text(store::SectionFor(own, store::KeyGroup::Password, in.HasKey()), "LockPwd");

    // Until its first save a profile runs on the ".Default" options.
    const std::string profile = store::SectionFor(own, store::KeyGroup::Options, in.HasKey());

    SetClickable(s.timeOutText, std::to_string(in.Number(profile, "TimeOut")));
    SetClickable(s.powerMode, ChoiceIndex(in.Number(profile, "PowerMode"), kPowerModes));
    SetClickable(s.shutDown, in.Flag(profile, "ShutDown"));
    SetClickable(s.startUp, in.Flag(profile, "StartUp"));
    SetClickable(s.lockStyle, ChoiceIndex(in.Number(profile, "LockStyle"), kLockStyles));
    SetClickable(s.logFile, in.Flag(profile, "LogFile"));
    SetClickable(s.scrollText, in.Lines(profile, "Text"));

    s.hotKey = static_cast<std::uint16_t>(in.Number(kGlobal, "HotKey"));
    if (env_.registerHotKey)
        env_.registerHotKey();

    const std::string admin = in.Text(kGlobal, "Admin");
    const std::string adminSection = AdminSectionOf(admin);
    const platform::Account current = CurrentAccount();
    s.adminTabVisible =
        store::IsAdministrator(current, admin, store::IsSidText(adminSection) ? adminSection : std::string());
    SetClickable(s.adminOnly, !admin.empty());
    if (!admin.empty())
        lockState_.adminPassword =
            in.Text(store::SectionFor(adminSection, store::KeyGroup::Password, in.HasKey()), "LockPwd");
    loadedAdmin_ = admin;
    loadedAdminSection_ = adminSection;
    if (admin.empty()) {
        s.administratorText =
            current.sid.empty() ? "Administrator: every user" : "Administrator: every member of Administrators";
    } else {
        std::string name = store::IsSidText(adminSection) ? in.Text(adminSection, "Name") : std::string();
        if (name.empty())
            name = admin;
        s.administratorText = "Administrator: " + name + (current.sid.empty() ? "" : " and Administrators");
    }

    if (s.adminTabVisible) {
        if (s.selectedProfile.empty()) {
            ListProfiles();
        } else {
            ReadSelectedProfile(in, s.selectedProfile);
        }

        s.bootOptionsEnabled = BootFileExists();
        s.bootOptionsFromWindows = false;
        if (s.bootOptionsEnabled) {
            store.SetFile(env_.bootFileName, store::Scrambling::Plain);
            SetClickable(s.bootKeysDisabled, in.Text(kOptions, "BootKeys") == "0");
            SetClickable(s.bootMenu, in.Flag(kOptions, "BootMenu"));
        } else if (env_.windowsNt && env_.sendToService) {
            ReadWindowsBootOptions();
        }

        s.userValidationEnabled = !env_.windowsNt;
        if (s.userValidationEnabled) {
            std::string validation;
            store::ReadRegValue(reg.get(), platform::RootKey::LocalMachine, kLogonKey, kValidation, validation);
            SetClickable(s.userValidation, validation == "1");
        }
    }

    s.loaded = true;
    s.modified = false;
    UpdateStatusBar();
}

void SettingsModel::SaveSettings()
{
    Settings& s = settings_;
    const std::unique_ptr<platform::Registry> reg = env_.newRegistry ? env_.newRegistry() : nullptr;
    // Through the service the whole new file is built in memory and sent at once.
    const Settings edited = s;
    const std::string adminPasswordBefore = lockState_.adminPassword;
    std::unique_ptr<HeldSettings> held;
    if (env_.sendToService)
        held = std::make_unique<HeldSettings>(env_.files, env_.settingsFileName);
    store::SettingsFile store(env_.settingsFileName, kScrambleSettings,
                              held ? static_cast<platform::FileSystem&>(*held) : env_.files.get());
    const std::string& profile = env_.currentProfile;
    const char separator = DecimalSeparator();

    // A password from an older file is hashed here. With the current profile on both
    // buttons they get one hash, so both keep showing what the file holds.
    const std::string ownBefore = s.lockPassword;
    const std::string ownStored = store::ForStorage(ownBefore, env_.passwordIterations);

    const bool bySid = store::IsSidText(profile);
    // Who the section belongs to, for people reading the file; the SID is what counts.
    if (bySid)
        store.WriteString(profile, "Name", env_.currentUserName);
    store.WriteString(profile, "ProfileName", profile);
    store.WriteString(profile, "LockPwd", ownStored);
    s.lockPassword = ownStored;
    // What is written is what the next load reads back; the controls show it too.
    s.timeOutText = TimeOutInRange(s.timeOutText);
    store.WriteString(profile, "TimeOut", s.timeOutText);
    s.powerMode = ChoiceIndex(s.powerMode, kPowerModes);
    store.WriteString(profile, "PowerMode", std::to_string(s.powerMode));
    s.lockStyle = ChoiceIndex(s.lockStyle, kLockStyles);
    store.WriteString(profile, "LockStyle", std::to_string(s.lockStyle));
    store.WriteString(profile, "ShutDown", BoolToDigit(s.shutDown));
    store.WriteString(profile, "StartUp", BoolToDigit(s.startUp));
    store.WriteString(profile, "LogFile", BoolToDigit(s.logFile));
    s.scrollText = StorableLines(s.scrollText);
    store.WriteStrings(profile, "Text", s.scrollText);

    if (s.adminTabVisible) {
        lockState_.adminPassword = s.lockPassword;
        store.WriteString(kGlobal, "HotKey", std::to_string(s.hotKey));
        // A member of Administrators saving leaves another account named in "Admin" alone;
        // checking the box names the current account.
        std::string adminValue;
        if (s.adminOnly) {
            const bool other = !loadedAdmin_.empty() && bySid && loadedAdminSection_ != profile;
            adminValue = other ? loadedAdmin_ : bySid ? profile : env_.currentUserName;
        }
        store.WriteString(kGlobal, "Admin", adminValue);

        if (!s.selectedProfile.empty()) {
            const std::string& selected = s.selectedProfile;
            if (store::IsSidText(selected)) {
                for (std::size_t i = 0; i < s.profileSections.size() && i < s.profileNames.size(); ++i) {
                    if (s.profileSections[i] == selected)
                        store.WriteString(selected, "Name", s.profileNames[i]);
                }
            }
            const std::string stored = selected == profile && s.selectedPassword == ownBefore
                                           ? ownStored
                                           : store::ForStorage(s.selectedPassword, env_.passwordIterations);
            store.WriteString(selected, "LockPwd", stored);
            s.selectedPassword = stored;
            store.WriteString(selected, "LeftTimeBound", store::FormatDouble(TimeOfDay(s.hoursStart), separator));
            store.WriteString(selected, "RightTimeBound", store::FormatDouble(TimeOfDay(s.hoursStop), separator));
            store.WriteString(selected, "TimeLimit", BoolToDigit(s.timeLimit));
            WriteUnlessEmpty(store, selected, kWeekHoursKey, FormatWeek(s.selectedWeek));
            WriteUnlessEmpty(store, selected, kDailyAllowanceKey, FormatAllowance(s.selectedAllowance));
            if (env_.zoneBias)
                store.WriteString(selected, kHoursZoneKey, std::to_string(env_.zoneBias()));
        }
    }

    if (held) {
        try {
            service::ThrowUnlessDone(
                env_.sendToService(service::FormatRequest({service::RequestKind::Save, "", held->Content()})));
        } catch (...) {
            s = edited;
            lockState_.adminPassword = adminPasswordBefore;
            throw;
        }
    }
    if (s.adminTabVisible && s.bootOptionsFromWindows)
        ApplyWindowsBootOptions();

    if (s.adminTabVisible && s.selectedProfile == profile) {
        const double start = TimeOfDay(s.hoursStart);
        const double stop = TimeOfDay(s.hoursStop);
        // Saved hours other than those running are judged afresh; the same ones, saved again
        // (a save can be asked for from outside), leave a running grace alone.
        if (start != TimeOfDay(s.currentHoursStart) || stop != TimeOfDay(s.currentHoursStop) ||
            s.timeLimit != s.currentTimeLimit || s.selectedWeek != s.currentWeek ||
            s.selectedAllowance != s.currentAllowance)
            lockState_.timeExpired = false;
        s.currentHoursStart = start;
        s.currentHoursStop = stop;
        s.currentTimeLimit = s.timeLimit;
        s.currentWeek = s.selectedWeek;
        s.currentAllowance = s.selectedAllowance;
        s.currentZoneKept = static_cast<bool>(env_.zoneBias);
        s.currentZoneBias = env_.zoneBias ? env_.zoneBias() : 0;
    }

    if (s.adminTabVisible) {
        // A file that appeared since the load is left alone: the check boxes do not hold its values.
        if (!BootFileExists())
            s.bootOptionsEnabled = false;
        if (s.bootOptionsEnabled) {
            store.SetFile(env_.bootFileName, store::Scrambling::Plain);
            store.WriteString(kOptions, "BootKeys", BoolToDigit(!s.bootKeysDisabled));
            store.WriteString(kOptions, "BootMenu", BoolToDigit(s.bootMenu));
        }

        if (!env_.windowsNt)
            store::WriteRegValue(reg.get(), platform::RootKey::LocalMachine, kLogonKey, kValidation,
                                 BoolToDigit(s.userValidation), store::kRegInteger);
    }

    s.modified = false;
    UpdateStatusBar();
}

void SettingsModel::MarkModified()
{
    if (!settings_.loaded)
        return;
    settings_.modified = true;
    UpdateStatusBar();
}

void SettingsModel::SelectProfile()
{
    Settings& s = settings_;
    if (s.selectedProfile.empty())
        return;
    const std::string selected = s.selectedProfile;

    // Left false when the file fails: edits then mark nothing until a load succeeds.
    s.loaded = false;
    store::SettingsFile store(env_.settingsFileName, kScrambleSettings, env_.files);
    Reader in(store, DecimalSeparator());

    ReadSelectedProfile(in, selected);
    s.selectedPasswordEnabled = true;
    s.hoursEnabled = true;
    s.timeLimitEnabled = true;

    s.loaded = true;
}

// The hours the program runs on change only with the file (a load, a save): an edit that
// was never saved, however it reached the Admin page's controls, does not end a restriction.
void SettingsModel::TimeRestrictionChanged() { MarkModified(); }

void SettingsModel::ChangePassword(PasswordButton button, const std::string& caption)
{
    Settings& s = settings_;
    std::string& hint = button == PasswordButton::Own ? s.lockPassword : s.selectedPassword;
    const std::string old = hint;

    // The dialog never sees the stored value: a placeholder stands for any password.
    std::string first = store::PasswordPrefill(old);
    std::string second = first;
    if (!env_.newPasswordPrompt)
        return;
    if (!env_.newPasswordPrompt(caption, "Enter password:", "Confirm password:", first, second))
        return;
    if (first != second) {
        if (env_.messageBox)
            env_.messageBox("The same password must be entered twice.", "Warning", kWarningBox);
        return;
    }
    const std::string stored = store::PasswordFromDialog(old, first, env_.passwordIterations);
    if (stored == old)
        return;  // the placeholder typed again: the password stays

    if (s.selectedProfile == env_.currentProfile) {
        s.lockPassword = stored;
        s.selectedPassword = stored;
    } else {
        hint = stored;
    }
    MarkModified();
}

SettingsFromService::SettingsFromService(std::string settingsFileName, service::SettingsSender send,
                                         platform::FileSystem& files)
    : settingsFileName_(std::move(settingsFileName)), send_(std::move(send)), files_(files)
{
}

std::string SettingsFromService::ReadAll(const std::string& path)
{
    if (path != settingsFileName_)
        return files_.ReadAll(path);
    service::Answer answer;
    try {
        if (service::ParseAnswer(send_(service::FormatRequest({service::RequestKind::Read, "", ""})), answer) &&
            answer.kind == service::Answer::Kind::Done)
            return answer.body;
    } catch (const std::runtime_error&) {
    }
    constexpr int kAccessDenied = 5;
    throw platform::FileError(kAccessDenied, path);
}

void SettingsModel::PasswordVerified(PasswordOwner owner, const std::string& stored, const std::string& typed)
{
    if (!store::NeedsRehash(stored, env_.passwordIterations))
        return;
    store::SettingsFile file(env_.settingsFileName, kScrambleSettings, env_.files);
    std::string admin;
    file.ReadString(kGlobal, "Admin", admin);
    const auto hasKey = [&file](const std::string& section, const std::string& key) {
        std::string value;
        return file.ReadString(section, key, value);
    };
    const std::string adminSection =
        admin.empty() ? std::string() : store::SectionFor(AdminSectionOf(admin), store::KeyGroup::Password, hasKey);
    const std::string section = owner == PasswordOwner::Administrator
                                    ? adminSection
                                    : store::SectionFor(env_.currentProfile, store::KeyGroup::Password, hasKey);
    if (section.empty())
        return;
    std::string current;
    file.ReadString(section, "LockPwd", current);
    std::string upgraded;
    if (env_.sendToService) {
        // The service replaced it when it checked the password: the record takes the file's
        // form of the same password, and nothing else.
        if (current == stored || !store::VerifyPassword(current, typed))
            return;
        upgraded = current;
    } else {
        // Another value in the file now (saved since, or edited by hand) is not this one's to
        // replace.
        if (current != stored)
            return;
        upgraded = store::HashPassword(typed, env_.passwordIterations);
        file.WriteString(section, "LockPwd", upgraded);
    }

    Settings& s = settings_;
    if (section == env_.currentProfile && s.lockPassword == stored)
        s.lockPassword = upgraded;
    if (section == s.selectedProfile && s.selectedPassword == stored)
        s.selectedPassword = upgraded;
    if (section == adminSection && lockState_.adminPassword == stored)
        lockState_.adminPassword = upgraded;
}

}  // namespace config
