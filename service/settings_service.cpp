#include "service/settings_service.h"

#include <exception>
#include <memory>

#include "service/boot_options.h"
#include "store/memory_file.h"
#include "store/settings_file.h"

namespace service {

namespace {

constexpr auto kScrambled = store::Scrambling::Scrambled;
const char kAdministratorOwner[] = "Administrator";
const char kProfileOwner[] = "Profile";

Answer Refuse(const std::string& what)
{
    Answer answer;
    answer.kind = Answer::Kind::Refused;
    answer.refused.push_back(what);
    return answer;
}

// A complete new copy beside the file, then copied over it: the file is never half-written.
void PutInPlace(platform::FileSystem& files, const std::string& fileName, const std::string& content)
{
    const std::string temp = store::TempFileName(fileName);
    try {
        files.WriteAll(temp, content);
        if (const int error = files.CopyOver(temp, fileName))
            throw platform::FileError(error, fileName);
    } catch (...) {
        files.Delete(temp);
        throw;
    }
    files.Delete(temp);
}

std::string AdminOf(platform::FileSystem& files, const std::string& fileName)
{
    store::SettingsFile store(fileName, kScrambled, files);
    std::string admin;
    store.ReadString(kGlobalSection, "Admin", admin);
    return admin;
}

Answer Save(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    const std::string fileName = env.dataDirectory + env.settingsFileName;
    const SavePlan plan = PlanSave(peer, env.files.get().ReadAll(fileName), request.body, env.profileOf);
    if (!plan.refused.empty()) {
        Answer answer;
        answer.kind = Answer::Kind::Refused;
        answer.refused = plan.refused;
        return answer;
    }
    PutInPlace(env.files, fileName, plan.content);
    return {};
}

Answer AppendLog(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    // One line per request: a line is what the lock screen writes at each attempt.
    const std::string& line = request.body;
    const bool oneLine = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0 &&
                         line.find_first_of("\r\n") == line.size() - 2;
    if (!oneLine || !IsPlainProfileName(peer.profile))
        return Refuse(peer.profile + ".log");
    env.files.get().AppendText(env.dataDirectory + peer.profile + ".log", line);
    return {};
}

Answer ClearLog(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    const std::string& whose = request.argument;
    const std::string logName = whose + ".log";
    if (!IsPlainProfileName(whose))
        return Refuse(logName);
    const std::string admin = AdminOf(env.files, env.dataDirectory + env.settingsFileName);
    if (!MayClearLog(peer, admin, whose))
        return Refuse(logName);
    env.files.get().Delete(env.dataDirectory + logName);
    return {};
}

// Only the one who typed the password can have its stored form made stronger: the service
// checks the typed text against the file and hashes it itself.
Answer UpgradePassword(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    const std::string fileName = env.dataDirectory + env.settingsFileName;
    store::MemoryFile file(fileName, env.files.get().ReadAll(fileName));
    store::SettingsFile store(fileName, kScrambled, file);
    std::string section;
    if (request.argument == kProfileOwner) {
        section = peer.profile;
    } else if (request.argument == kAdministratorOwner) {
        std::string admin;
        store.ReadString(kGlobalSection, "Admin", admin);
        if (!admin.empty() && env.profileOf)
            section = env.profileOf(admin);
    }
    if (section.empty())
        return Refuse("LockPwd");
    std::string stored;
    store.ReadString(section, "LockPwd", stored);
    if (!store::NeedsRehash(stored, env.passwordIterations))
        return {};
    if (!store::VerifyPassword(stored, request.body))
        return Refuse("[" + section + "] LockPwd");
    store.WriteString(section, "LockPwd", store::HashPassword(request.body, env.passwordIterations));
    PutInPlace(env.files, fileName, file.Content());
    return {};
}

Answer Failed(const std::string& error)
{
    Answer answer;
    answer.kind = Answer::Kind::Failed;
    answer.error = error;
    return answer;
}

// Windows' boot configuration through bcdedit: read back, or set when every run succeeds
// (each run is one element; those before a failed one stay applied, as bcdedit has no undo).
Answer BootOptionsRequest(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    const std::string admin = AdminOf(env.files, env.dataDirectory + env.settingsFileName);
    if (!MayChangeBootOptions(peer, admin))
        return Refuse("Boot options");
    if (!env.runBcdedit)
        return Failed("The boot options cannot be reached.");
    std::string output;
    if (request.argument == kReadBootOptions) {
        std::string current, manager;
        if (env.runBcdedit({"/enum", "{current}"}, current) != 0 ||
            env.runBcdedit({"/enum", "{bootmgr}"}, manager) != 0)
            return Failed("bcdedit could not read the boot options: " + current + manager);
        Answer answer;
        answer.text = FormatBootOptions(ReadBootOptions(current, manager));
        return answer;
    }
    BootOptions options;
    if (request.argument != kSetBootOptions || !ParseBootOptions(request.body, options))
        return Failed("The Vardex service did not understand the boot options.");
    for (const std::vector<std::string>& run : BootCommands(options)) {
        if (env.runBcdedit(run, output) != 0)
            return Failed("bcdedit refused the boot options: " + output);
    }
    return {};
}

}  // namespace

Answer HandleSettingsRequest(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    try {
        switch (request.kind) {
        case RequestKind::Save: return Save(peer, request, env);
        case RequestKind::AppendLog: return AppendLog(peer, request, env);
        case RequestKind::ClearLog: return ClearLog(peer, request, env);
        case RequestKind::UpgradePassword: return UpgradePassword(peer, request, env);
        case RequestKind::BootOptions: return BootOptionsRequest(peer, request, env);
        }
    } catch (const std::exception& e) {
        Answer answer;
        answer.kind = Answer::Kind::Failed;
        answer.error = e.what();
        return answer;
    }
    return {};
}

}  // namespace service
