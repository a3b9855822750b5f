// Loading, marking and saving the settings record: the configuration window's handlers for
// its settings, without the window. The window forwards its control events to the methods
// named after them and shows the record again after each call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "lock/lock_state.h"
#include "platform/accounts.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "service/protocol.h"
#include "store/password_store.h"

namespace config {

extern const char kBootFileName[];  // "c:\\msdos.sys"

// MB_OK | MB_ICONWARNING, for the message box function.
constexpr unsigned kWarningBox = 0x30;

// Everything the handlers reach outside the record.
struct SettingsEnvironment {
    std::string settingsFileName;
    std::string bootFileName = kBootFileName;
    // The current account's section: its SID, or on the 9x family the profile name.
    std::string currentProfile;
    std::string currentUserName;  // as shown, and as an old "Admin" names it
    bool administratorsMember = false;
    // The section "Admin" stands for: the SID of an account, an old file's name resolved.
    // None: the 9x profile of that user name.
    std::function<std::string(const std::string& admin)> adminSectionOf;
    // The accounts the Admin page lists, ".Default" left out. None: the 9x profile list.
    std::function<std::vector<platform::Account>()> logonAccounts;
    platform::RegistryFactory newRegistry;  // none: the registry reads nothing, writes nothing
    std::reference_wrapper<platform::FileSystem> files = platform::SystemFiles();
    char decimalSeparator = '.';
    // When set, read at each load and save instead of decimalSeparator: the user may change
    // the regional settings while the program runs.
    std::function<char()> readDecimalSeparator;
    unsigned passwordIterations = store::kPasswordIterations;
    // The zone's bias now (universal = local + bias, in minutes), kept beside hours that are
    // saved so that they are judged in this zone. None: saved without it.
    std::function<int()> zoneBias;

    // Registers the record's hotKey as the lock hot key, marks nothing.
    std::function<void()> registerHotKey;
    // UpdateStatusBar.
    std::function<void()> updateStatusBar;
    // NewPasswordPrompt with the mask "*": true only for OK with a changed field.
    std::function<bool(const std::string& caption, const std::string& prompt1, const std::string& prompt2,
                       std::string& value1, std::string& value2)>
        newPasswordPrompt;
    std::function<void(const std::string& text, const std::string& caption, unsigned flags)> messageBox;
    // Where the Vardex service writes the settings: each save and password upgrade goes to it,
    // the file is only read here. None: the model writes the file itself.
    service::SettingsSender sendToService;
    // Windows NT: no boot file nor network logon key; the boot options are Windows' own,
    // read and applied through the service.
    bool windowsNt = false;
};

// The settings file as the Vardex service hands it out where it keeps the file from users:
// every password set stands as service::kHiddenPassword. Every other path, and every write,
// goes to files. A read the service does not answer fails as an unreadable file does.
class SettingsFromService : public platform::FileSystem {
public:
    SettingsFromService(std::string settingsFileName, service::SettingsSender send,
                        platform::FileSystem& files = platform::SystemFiles());

    std::string ReadAll(const std::string& path) override;
    void WriteAll(const std::string& path, const std::string& content) override { files_.WriteAll(path, content); }
    void AppendText(const std::string& path, const std::string& text) override { files_.AppendText(path, text); }
    std::uint32_t GetAttributes(const std::string& path) override { return files_.GetAttributes(path); }
    bool SetAttributes(const std::string& path, std::uint32_t attributes) override
    {
        return files_.SetAttributes(path, attributes);
    }
    int CopyOver(const std::string& source, const std::string& target) override
    {
        return files_.CopyOver(source, target);
    }
    bool Delete(const std::string& path) override { return files_.Delete(path); }

private:
    const std::string settingsFileName_;
    const service::SettingsSender send_;
    platform::FileSystem& files_;
};

enum class PasswordButton {
    Own,        // passwordButton_, General tab
    AdminPage,  // profilePasswordButton_, for the profile selected on the Admin tab
};

// Whose password a check accepted.
enum class PasswordOwner {
    Profile,        // the current profile's
    Administrator,  // the administrator's profile's
};

std::string BoolToDigit(bool value);

// The monitor power time-out field's range, in seconds.
constexpr std::int32_t kMinTimeOut = 15;
constexpr std::int32_t kMaxTimeOut = 65535;

// The time-out text held to that range, as a decimal; throws store::ConversionError for text that is
// not a number (with "0" put in front, as on reading).
std::string TimeOutInRange(const std::string& text);

// The scroll text as the settings file can keep it: the characters of code 3 and 4, which
// would open or end its list block, removed, and a line of nothing else left out.
std::vector<std::string> StorableLines(const std::vector<std::string>& lines);

class SettingsModel {
public:
    // Sets lockState's administrator's password and clears its timeExpired on an edit of the
    // current profile's restriction; lockState must outlive the model.
    SettingsModel(SettingsEnvironment environment, lock::LockState& lockState);

    Settings& Record() { return settings_; }
    const Settings& Record() const { return settings_; }
    const SettingsEnvironment& Environment() const { return env_; }

    // Each may throw platform::FileError or store::ConversionError, stopping at that step. Through the
    // service, a save refused in any part throws service::ChangesRefused (a failed one
    // std::runtime_error) and leaves the record with the user's edits, as before the save.
    void ReloadSettings();
    void SaveSettings();
    void MarkModified();
    void SelectProfile();
    void TimeRestrictionChanged();
    void ChangePassword(PasswordButton button, const std::string& caption);

    // After typed was verified against stored: a plain-text value or a hash cheaper than
    // passwordIterations is hashed anew and written over that one "LockPwd" (the current
    // profile's, or the administrator's profile's), and nothing else; the record and the
    // administrator's password follow. Left alone when the file no longer holds stored.
    // Through the service, which replaced the stored form itself when it checked the typed
    // text: the record takes the file's value where it accepts typed. May throw
    // platform::FileError.
    void PasswordVerified(PasswordOwner owner, const std::string& stored, const std::string& typed);

private:
    class Reader;

    void ReadSelectedProfile(Reader& in, const std::string& section);
    std::string AdminSectionOf(const std::string& admin) const;
    platform::Account CurrentAccount() const;
    void ListProfiles();
    bool BootFileExists();
    // Windows NT's boot options through the service: read into the record at a load, applied
    // at a save that changed them (throws as a refused or failed save does).
    void ReadWindowsBootOptions();
    void ApplyWindowsBootOptions();
    char DecimalSeparator() const;

    // A control set to a different value fires its click or change event, as it would
    // in the window; these reproduce that.
    template <class T>
    void SetClickable(T& field, const T& value);
    void SetTimeLimitCheckBox(bool value);
    void SetPickerTime(double& picker, double time);
    void UpdateStatusBar();

    SettingsEnvironment env_;
    lock::LockState& lockState_;
    Settings settings_;
    // "Admin" and the section it stands for, as last loaded.
    std::string loadedAdmin_;
    std::string loadedAdminSection_;
};

}  // namespace config
