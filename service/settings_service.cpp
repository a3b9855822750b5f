/*
 * Carries out one parsed settings request for a peer the caller has already identified.
 * HandleSettingsRequest passes it to Apply, which picks a handler by the request's kind and turns
 * exceptions into Failed answers. A handler settles what the peer may do before it writes or runs
 * anything, and takes the administrator from the settings file as it is at that moment. Refused
 * and completed changes are then sent to the event sink. Nothing is kept between requests and
 * nothing is locked here, so the caller must let requests in one at a time.
 */
#include "service/settings_service.h"

#include <exception>
#include <memory>

#include "service/boot_options.h"
#include "store/identity.h"
#include "store/memory_file.h"
#include "store/settings_file.h"

namespace service {

namespace {

constexpr auto kScrambled = store::Scrambling::Scrambled;

// For a refusal of one thing; Save fills the list itself, as it may have several changes to name.
Answer Refuse(const std::string& what)
{
    Answer answer;
    answer.kind = Answer::Kind::Refused;
    answer.refused.push_back(what);
    return answer;
}

}  // namespace

// Throws on failure. When writing the temporary copy fails, the settings file has not been touched
// yet.
void ReplaceFile(platform::FileSystem& files, const std::string& fileName, const std::string& content)
{
    const std::string temp = store::TempFileName(fileName);
    try {
        files.WriteAll(temp, content);
        // CopyOver reports failure by a nonzero error code; it is thrown so that both kinds of
        // failure meet in the same clean-up.
        if (const int error = files.CopyOver(temp, fileName))
            throw platform::FileError(error, fileName);
    } catch (...) {
        // The temporary copy goes before the exception is passed on unchanged; Apply makes its
        // text the client's answer.
        files.Delete(temp);
        throw;
    }
    files.Delete(temp);
}

namespace {

// Read anew at each call, so a save that changes "Admin" counts from the next request on.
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
    // The request's body is only compared with the file. What gets written is the plan's content,
    // the current file with the permitted changes, so keys the client left out survive.
    const SavePlan plan = PlanSave(peer, env.files.get().ReadAll(fileName), request.body, env.profileOf);
    // One refused change stops the whole save: with two allowed and one refused, nothing is
    // written and the answer names the one.
    if (!plan.refused.empty()) {
        Answer answer;
        answer.kind = Answer::Kind::Refused;
        answer.refused = plan.refused;
        return answer;
    }
    ReplaceFile(env.files, fileName, plan.content);
    if (env.settingsWritten)
        env.settingsWritten(fileName);
    return {};
}

// The log is the peer's own: its name comes from the profile Windows vouches for, and nothing in
// the request can choose another.
Answer AppendLog(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    // One line per request: a line is what the lock screen writes at each attempt.
    const std::string& line = request.body;
    // The first line break must be the final "\r\n". "ab\r\n" passes, its first break at 2 being
    // size 4 less 2; "a\r\nb\r\n" fails, with a break at 1 instead of 4. So one request cannot add
    // a second, made-up line.
    const bool oneLine = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0 &&
                         line.find_first_of("\r\n") == line.size() - 2;
    const std::string logName = store::LogFileNameOf(peer.profile);
    if (!oneLine || logName.empty())
        return Refuse(peer.profile + ".log");
    const std::string path = env.dataDirectory + logName;
    env.files.get().AppendText(path, line);
    // Set at each line: a log made before, or by hand, does not keep a wider list.
    if (store::IsSidText(peer.profile) && env.secureFile)
        env.secureFile(path, LogFileSecurity(peer.profile));
    return {};
}

Answer ClearLog(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    const std::string& whose = request.argument;
    const std::string logName = whose + ".log";
    // The name comes from the client, so it is checked before it becomes part of a path; until
    // then logName serves only to word the refusal.
    if (!IsPlainProfileName(whose))
        return Refuse(logName);
    const std::string admin = AdminOf(env.files, env.dataDirectory + env.settingsFileName);
    // Stays empty when no administrator is named or there is no lookup, since calling an empty
    // std::function would throw.
    const std::string adminProfile = admin.empty() || !env.profileOf ? std::string() : env.profileOf(admin);
    if (!MayClearLog(peer, admin, whose, adminProfile))
        return Refuse(logName);
    env.files.get().Delete(env.dataDirectory + logName);
    return {};
}

// HandleSettingsRequest records Refused and Done only, so an answer made here leaves no event.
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
    const std::string adminProfile = !admin.empty() && env.profileOf ? env.profileOf(admin) : std::string();
    // Stands before the split into reading and setting, so a peer who may not set the boot options
    // cannot read them either.
    if (!MayChangeBootOptions(peer, admin, adminProfile))
        return Refuse("Boot options");
    if (!env.runBcdedit)
        return Failed("The boot options cannot be reached.");
    std::string output;
    if (request.argument == kReadBootOptions) {
        std::string current, manager;
        // The second run is skipped when the first fails; manager is then empty and the error
        // carries the first run's output alone.
        if (env.runBcdedit({"/enum", "{current}"}, current) != 0 ||
            env.runBcdedit({"/enum", "{bootmgr}"}, manager) != 0)
            return Failed("bcdedit could not read the boot options: " + current + manager);
        Answer answer;
        answer.body = FormatBootOptions(ReadBootOptions(current, manager));
        return answer;
    }
    BootOptions options;
    // The whole body is parsed before the first command runs, so a malformed request changes
    // nothing.
    if (request.argument != kSetBootOptions || !ParseBootOptions(request.body, options))
        return Failed("The Vardex service did not understand the boot options.");
    for (const std::vector<std::string>& run : BootCommands(options)) {
        if (env.runBcdedit(run, output) != 0)
            return Failed("bcdedit refused the boot options: " + output);
    }
    return {};
}

// The hashes go to the administrator only, who may set every password anyway: an export then
// carries them to another PC. Anyone else gets the stand-ins, which a save takes as no change.
Answer Read(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    const std::string fileName = env.dataDirectory + env.settingsFileName;
    Answer answer;
    // No peer is refused a read; who asks decides only whether the passwords in it are hidden.
    answer.body = env.files.get().ReadAll(fileName);
    // Asking for hashes without being the administrator is not refused: it falls through to the
    // hidden form below.
    if (request.argument == kReadWithHashes) {
        const std::string admin = AdminOf(env.files, fileName);
        const std::string adminProfile = !admin.empty() && env.profileOf ? env.profileOf(admin) : std::string();
        if (ActsAsAdministrator(peer, admin, adminProfile))
            return answer;
    }
    answer.body = WithoutPasswords(answer.body);
    return answer;
}

// The handlers let file errors out as exceptions; caught here, they become an answer instead of
// ending the serving thread.
Answer Apply(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    try {
        switch (request.kind) {
        case RequestKind::Save: return Save(peer, request, env);
        case RequestKind::AppendLog: return AppendLog(peer, request, env);
        case RequestKind::ClearLog: return ClearLog(peer, request, env);
        case RequestKind::Read: return Read(peer, request, env);
        case RequestKind::BootOptions: return BootOptionsRequest(peer, request, env);
        case RequestKind::Status: {
            Answer answer;
            ClientReport report;
            // Without a report the body stays empty, which is how the client learns that no copy
            // is known in its session.
            if (env.sessionState && env.sessionState(peer.session, report))
                answer.body = FormatReport(report);
            return answer;
        }
        }
    } catch (const std::exception& e) {
        Answer answer;
        answer.kind = Answer::Kind::Failed;
        answer.error = e.what();
        return answer;
    }
    // Each case returns, so only a kind outside the list gets here.
    return {};
}

// What a change request did, for its record; empty for a request that changes nothing.
std::string ChangeOf(const Request& request)
{
    if (request.kind == RequestKind::Save)
        return "the settings saved";
    if (request.kind == RequestKind::ClearLog)
        return request.argument + ".log cleared";
    if (request.kind == RequestKind::BootOptions && request.argument == kSetBootOptions)
        return "the boot options set";
    // Appended log lines end up here as well, so attempts at the lock screen do not fill the event
    // record.
    return {};
}

// The separator goes before each name after the first: "a" and "b" give "a, b", and an empty list
// gives an empty text.
std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

Answer HandleSettingsRequest(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    // Applied before anything is recorded, so the event tells the outcome and not the attempt.
    const Answer answer = Apply(peer, request, env);
    const std::string change = ChangeOf(request);
    // With no sink, or for a request ChangeOf has no words for, the answer goes back unrecorded.
    if (!env.events || change.empty())
        return answer;
    const EventAccount who{peer.userName, peer.profile};
    // Only the names of what was refused: a password key's value never leaves the file.
    if (answer.kind == Answer::Kind::Refused)
        env.events(AccountRecord(EventId::SettingsRefused, who, {Joined(answer.refused)}));
    else if (answer.kind == Answer::Kind::Done)
        env.events(AccountRecord(EventId::SettingsApplied, who, {change}));
    return answer;
}

}  // namespace service
