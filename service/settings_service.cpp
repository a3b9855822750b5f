#include "service/settings_service.h"

#include <exception>
#include <memory>

#include "service/memory_file.h"
#include "store/settings_file.h"

namespace service {

namespace {

constexpr auto kScrambled = store::Scrambling::Scrambled;
const char kAdministratorOwner[] = "Administrator";
const char kProfileOwner[] = "Profile";

const char* VerbOf(RequestKind kind)
{
    switch (kind) {
    case RequestKind::Save: return "SAVE";
    case RequestKind::AppendLog: return "LOG";
    case RequestKind::ClearLog: return "CLEAR";
    case RequestKind::UpgradePassword: return "UPGRADE";
    }
    return "";
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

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
        if (const int error = files.CopyOver(temp, fileName)) throw platform::FileError(error, fileName);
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
    if (!oneLine || !IsPlainProfileName(peer.profile)) return Refuse(peer.profile + ".log");
    env.files.get().AppendText(env.dataDirectory + peer.profile + ".log", line);
    return {};
}

Answer ClearLog(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    const std::string& whose = request.argument;
    const std::string logName = whose + ".log";
    if (!IsPlainProfileName(whose)) return Refuse(logName);
    const std::string admin = AdminOf(env.files, env.dataDirectory + env.settingsFileName);
    if (!MayClearLog(peer, admin, whose)) return Refuse(logName);
    env.files.get().Delete(env.dataDirectory + logName);
    return {};
}

// Only the one who typed the password can have its stored form made stronger: the service
// checks the typed text against the file and hashes it itself.
Answer UpgradePassword(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    const std::string fileName = env.dataDirectory + env.settingsFileName;
    MemoryFile file(fileName, env.files.get().ReadAll(fileName));
    store::SettingsFile store(fileName, kScrambled, file);
    std::string section;
    if (request.argument == kProfileOwner) {
        section = peer.profile;
    } else if (request.argument == kAdministratorOwner) {
        std::string admin;
        store.ReadString(kGlobalSection, "Admin", admin);
        if (!admin.empty() && env.profileOf) section = env.profileOf(admin);
    }
    if (section.empty()) return Refuse("LockPwd");
    std::string stored;
    store.ReadString(section, "LockPwd", stored);
    if (!store::NeedsRehash(stored, env.passwordIterations)) return {};
    if (!store::VerifyPassword(stored, request.body)) return Refuse("[" + section + "] LockPwd");
    store.WriteString(section, "LockPwd", store::HashPassword(request.body, env.passwordIterations));
    PutInPlace(env.files, fileName, file.Content());
    return {};
}

}  // namespace

std::string FormatRequest(const Request& request)
{
    return std::string(VerbOf(request.kind)) + " " + request.argument + "\n" + request.body;
}

bool ParseRequest(const std::string& text, Request& request)
{
    const std::size_t end = text.find('\n');
    const std::size_t space = text.find(' ');
    if (end == std::string::npos || space == std::string::npos || space > end) return false;
    const std::string verb = text.substr(0, space);
    for (const RequestKind kind : {RequestKind::Save, RequestKind::AppendLog, RequestKind::ClearLog,
                                   RequestKind::UpgradePassword}) {
        if (verb == VerbOf(kind)) {
            request.kind = kind;
            request.argument = text.substr(space + 1, end - space - 1);
            request.body = text.substr(end + 1);
            return true;
        }
    }
    return false;
}

std::string FormatAnswer(const Answer& answer)
{
    switch (answer.kind) {
    case Answer::Kind::Done: return "DONE\n";
    case Answer::Kind::Failed: return "FAILED\n" + answer.error;
    case Answer::Kind::Refused: break;
    }
    std::string text = "REFUSED\n";
    for (const std::string& item : answer.refused) text += item + "\n";
    return text;
}

bool ParseAnswer(const std::string& text, Answer& answer)
{
    const std::vector<std::string> lines = LinesOf(text);
    if (lines.empty()) return false;
    answer = {};
    if (lines[0] == "DONE") {
        answer.kind = Answer::Kind::Done;
    } else if (lines[0] == "REFUSED" && lines.size() > 1) {
        answer.kind = Answer::Kind::Refused;
        answer.refused.assign(lines.begin() + 1, lines.end());
    } else if (lines[0] == "FAILED") {
        answer.kind = Answer::Kind::Failed;
        answer.error = text.substr(text.find('\n') + 1);
    } else {
        return false;
    }
    return true;
}

ChangesRefused::ChangesRefused(const std::vector<std::string>& refused)
    : std::runtime_error([&] {
          std::string text = "Only the administrator may change:";
          for (const std::string& item : refused) text += "\r\n" + item;
          return text + "\r\nNothing was saved.";
      }()),
      refused_(refused)
{
}

void ThrowUnlessDone(const std::string& answerText)
{
    Answer answer;
    if (!ParseAnswer(answerText, answer)) throw std::runtime_error("The Vardex service gave no answer.");
    if (answer.kind == Answer::Kind::Refused) throw ChangesRefused(answer.refused);
    if (answer.kind == Answer::Kind::Failed) throw std::runtime_error(answer.error);
}

Answer HandleSettingsRequest(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env)
{
    try {
        switch (request.kind) {
        case RequestKind::Save: return Save(peer, request, env);
        case RequestKind::AppendLog: return AppendLog(peer, request, env);
        case RequestKind::ClearLog: return ClearLog(peer, request, env);
        case RequestKind::UpgradePassword: return UpgradePassword(peer, request, env);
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
