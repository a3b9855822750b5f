/*
 * Puts a rights check and two questions in front of a setup tool's uninstaller. RunInstall stores
 * two commands in the registry entry, both built from the directory of the one already there, and
 * RunUninstall later reads the kept one back and starts it. The registry value kOldUninstallString
 * is thus the only link between the two runs. Everything outside is reached through
 * SetupEnvironment, whose optional callbacks are tested before use.
 */
#include "app/uninstall_entry.h"

#include <memory>
#include <stdexcept>

#include "store/identity.h"
#include "store/memory_file.h"
#include "store/settings_file.h"

namespace app {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vardex_is1";
const char kUninstallTitle[] = "Vardex Uninstall";
const char kBootFileName[] = "c:\\msdos.sys";

namespace {

using platform::Registry;
using platform::RootKey;
using platform::ValueKind;

const char kUninstallString[] = "UninstallString";
const char kOldUninstallString[] = "OldUninstallString";
const char kLogonKey[] = "Network\\Logon";

const char kRefusal[] = "You have no rights to uninstall\rVardex.";
const char kRemovalQuestion[] =
    "This will remove Vardex!\rYou should exit the above program before proceed.\rDo you wish to continue?";
const char kSettingsQuestion[] = "Do you wish to clear the system settings maked with\rVardex?";

// The setup tool's uninstaller files, numbered as it may leave them and as the entry names them.
const char* const kNumberedFiles[][2] = {
    {"unins001.exe", "unins000.exe"},
    {"unins001.dat", "unins000.dat"},
    {"unins001.msg", "unins000.msg"},
};

// Opens an existing key under HKEY_LOCAL_MACHINE; null when there is no registry or the key
// cannot be opened. The key closes with the object.
struct KeyCloser {
    // unique_ptr does not call its deleter on null, so reg needs no test here.
    void operator()(Registry* reg) const
    {
        reg->CloseKey();
        delete reg;
    }
};
using OpenedKey = std::unique_ptr<Registry, KeyCloser>;

OpenedKey OpenMachineKey(const platform::RegistryFactory& newRegistry, const std::string& path)
{
    if (!newRegistry)
        return nullptr;
    std::unique_ptr<Registry> reg = newRegistry();
    if (!reg)
        return nullptr;
    reg->SetRootKey(RootKey::LocalMachine);
    // Until the key is open, a plain unique_ptr owns the object, so a failed opening deletes it
    // without CloseKey. Only an open key is handed over to KeyCloser.
    if (!reg->OpenKey(path, platform::KeyOpening::Existing))
        return nullptr;
    return OpenedKey(reg.release());
}

// A missing value reads as empty; one of another kind is an error, as a string read of it is.
std::string ReadStringValue(Registry& reg, const std::string& name)
{
    const ValueKind kind = reg.GetDataKind(name);
    if (kind != ValueKind::None && kind != ValueKind::String && kind != ValueKind::ExpandString)
        throw std::runtime_error("Invalid data type for '" + name + "'");
    return reg.ReadString(name);
}

std::string AdminIn(const std::string& fileName, platform::FileSystem& files)
{
    std::string admin;
    store::SettingsFile(fileName, store::Scrambling::Scrambled, files).ReadString("", "Admin", admin);
    return admin;
}

// Both sources end in AdminIn: the file on disk, or the service's answer parsed as if it were that
// file.
std::string ReadAdmin(const SetupEnvironment& env)
{
    if (!env.sendToService)
        return AdminIn(env.settingsFileName, env.files);
    std::string answerText;
    service::Answer answer;
    try {
        // A runtime_error here is dropped and answerText stays as it was, so ParseAnswer below
        // decides for a failed send too. Exceptions of other types leave the function.
        answerText = env.sendToService(service::FormatRequest({service::RequestKind::Read, "", ""}));
    } catch (const std::runtime_error&) {
    }
    if (!service::ParseAnswer(answerText, answer))
        return AdminIn(env.settingsFileName, env.files);
    // The service could not read the file: its reason, not the refusal a user's own read gets.
    service::ThrowUnlessDone(answerText);
    store::MemoryFile served(env.settingsFileName, answer.body);
    return AdminIn(env.settingsFileName, served);
}

int Ask(const SetupEnvironment& env, const char* text, unsigned flags)
{
    // Without a message box the answer is 0, neither kAnswerOk (1) nor kAnswerYes (6), so a
    // question nobody can see counts as declined.
    return env.messageBox ? env.messageBox(text, kUninstallTitle, kBoxTaskModal | flags) : 0;
}

}  // namespace

std::string UninstallPrefix(const std::string& uninstallString)
{
    const auto last = uninstallString.find_last_of("\\:");
    return last == std::string::npos ? std::string() : uninstallString.substr(0, last + 1);
}

void RunInstall(const SetupEnvironment& env)
{
    if (OpenedKey entry = OpenMachineKey(env.newRegistry, kUninstallKey)) {
        // Read before the writes below replace the value. A second install finds the vardex.exe
        // command here, but its directory is the same, so both values come out unchanged.
        const std::string prefix = UninstallPrefix(ReadStringValue(*entry, kUninstallString));
        // The prefix brings the opening quote, so only the closing one is added.
        entry->WriteString(kOldUninstallString, prefix + "unins000.exe\"");
        entry->WriteString(kUninstallString, prefix + "vardex.exe\" Uninstall");
    }

    platform::FileSystem& files = env.files;
    for (const auto& names : kNumberedFiles) {
        // Without a numbered file the existing unins000 file must stay, as nothing would take its
        // place.
        if (files.GetAttributes(names[0]) == platform::kInvalidAttributes)
            continue;
        // The rename fails on an existing target, so the old file goes first.
        files.Delete(names[1]);
        if (env.renameFile)
            env.renameFile(names[0], names[1]);
    }
}

void RunUninstall(const SetupEnvironment& env)
{
    const std::string admin = ReadAdmin(env);
    bool allowed = false;
    if (!env.account.sid.empty()) {
        // "Admin" may hold a SID already; only other non-empty text is looked up as a name.
        std::string adminSid = store::IsSidText(admin) ? admin : std::string();
        if (adminSid.empty() && !admin.empty() && env.sidOfName)
            adminSid = env.sidOfName(admin);
        allowed = store::IsAdministrator(env.account, admin, adminSid);
    } else {
        const std::string user =
            env.currentUserName.empty() ? store::GetCurrentUserName(env.newRegistry) : env.currentUserName;
        // Without a SID, an empty "Admin" lets everybody through; otherwise the names must match
        // exactly, case included.
        allowed = admin.empty() || admin == user;
    }
    if (!allowed) {
        Ask(env, kRefusal, kBoxIconWarning | kBoxOk);
        return;
    }
    if (Ask(env, kRemovalQuestion, kBoxIconQuestion | kBoxOkCancel) != kAnswerOk)
        return;

    // Any answer but Yes skips only the clearing; the uninstaller still starts. An exception in
    // this block leaves before that start.
    if (Ask(env, kSettingsQuestion, kBoxIconQuestion | kBoxYesNo) == kAnswerYes) {
        if (OpenedKey logon = OpenMachineKey(env.newRegistry, kLogonKey))
            logon->WriteInteger("MustBeValidated", 0);
        // Without a boot file there are no boot options to clear.
        if (env.files.get().GetAttributes(env.bootFileName) != platform::kInvalidAttributes) {
            store::SettingsFile boot(env.bootFileName, store::Scrambling::Plain, env.files);
            boot.WriteString("Options", "BootKeys", "1");
            boot.WriteString("Options", "BootMenu", "0");
        }
    }

    std::string command;
    bool found = false;
    if (OpenedKey entry = OpenMachineKey(env.newRegistry, kUninstallKey)) {
        // Tested apart from the read, since ReadStringValue gives an empty string for a missing
        // value as well. When it is missing, nothing starts.
        found = entry->ValueExists(kOldUninstallString);
        if (found)
            command = ReadStringValue(*entry, kOldUninstallString);
    }
    // The entry's scope has ended, so the key is closed before the uninstaller runs.
    if (found && env.startProgram)
        env.startProgram(command);
}

}  // namespace app
