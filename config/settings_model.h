// Loading, marking and saving the settings record: the configuration window's handlers for
// its settings, without the window. The window forwards its control events to the methods
// named after them and shows the record again after each call.
#pragma once

#include <functional>
#include <string>

#include "config/settings.h"
#include "lock/lock_state.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "store/password_store.h"

namespace config {

extern const char kBootFileName[];  // "c:\\msdos.sys"

// MB_OK | MB_ICONWARNING, for the message box function.
constexpr unsigned kWarningBox = 0x30;

// Everything the handlers reach outside the record.
struct SettingsEnvironment {
    std::string settingsFileName;
    std::string bootFileName = kBootFileName;
    std::string currentProfile;
    std::string currentUserName;
    platform::RegistryFactory newRegistry;  // none: the registry reads nothing, writes nothing
    std::reference_wrapper<platform::FileSystem> files = platform::SystemFiles();
    char decimalSeparator = '.';
    unsigned passwordIterations = store::kPasswordIterations;

    // Registers the record's hotKey as the lock hot key, marks nothing.
    std::function<void()> registerHotKey;
    // UpdateStatusBar.
    std::function<void()> updateStatusBar;
    // NewPasswordPrompt with the mask "*": true only for OK with a changed field.
    std::function<bool(const std::string& caption, const std::string& prompt1, const std::string& prompt2,
                       std::string& value1, std::string& value2)>
        newPasswordPrompt;
    std::function<void(const std::string& text, const std::string& caption, unsigned flags)> messageBox;
};

enum class PasswordButton {
    Own,        // passwordButton_, General tab
    AdminPage,  // profilePasswordButton_, for the profile selected on the Admin tab
};

std::string BoolToDigit(bool value);

class SettingsModel {
public:
    // Sets lockState's administrator's password and clears its timeExpired on an edit of the
    // current profile's restriction; lockState must outlive the model.
    SettingsModel(SettingsEnvironment environment, lock::LockState& lockState);

    Settings& Record() { return settings_; }
    const Settings& Record() const { return settings_; }
    const SettingsEnvironment& Environment() const { return env_; }

    // Each may throw platform::FileError or EConvertError, stopping at that step.
    void ReloadSettings();
    void SaveSettings();
    void MarkModified();
    void SelectProfile();
    void TimeRestrictionChanged();
    void ChangePassword(PasswordButton button, const std::string& caption);

private:
    class Reader;

    void ReadSelectedProfile(Reader& in, const std::string& section);
    bool BootFileExists();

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
};

}  // namespace config
