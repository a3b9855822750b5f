// The Vardex service's settings requests: one request per connection of the settings pipe,
// one answer. The request says what the client wants; who asks is the peer, as Windows tells
// the service. Portable, so the rules and the writes are tested natively.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/names.h"
#include "platform/files.h"
#include "service/settings_rules.h"
#include "store/password_store.h"

namespace service {

// Larger requests are not read: a settings file is a few kilobytes.
constexpr std::size_t kMaxRequestBytes = 1 << 20;

enum class RequestKind {
    Save,             // the body: the whole settings file as the client would write it
    AppendLog,        // the body: one log line, CR LF ended, for the peer's own log
    ClearLog,         // the argument: whose log
    UpgradePassword,  // the argument: "Profile" or "Administrator"; the body: the typed password
};

struct Request {
    RequestKind kind = RequestKind::Save;
    std::string argument;
    std::string body;
};

std::string FormatRequest(const Request& request);
bool ParseRequest(const std::string& text, Request& request);

struct Answer {
    enum class Kind { Done, Refused, Failed };
    Kind kind = Kind::Done;
    std::vector<std::string> refused;  // with Refused: what was not allowed
    std::string error;                 // with Failed: why nothing was written
};

std::string FormatAnswer(const Answer& answer);
bool ParseAnswer(const std::string& text, Answer& answer);

// The answer as the client acts on it: Refused throws ChangesRefused, Failed and an
// unreadable answer std::runtime_error.
class ChangesRefused : public std::runtime_error {
public:
    explicit ChangesRefused(const std::vector<std::string>& refused);
    const std::vector<std::string>& Refused() const { return refused_; }

private:
    std::vector<std::string> refused_;
};
void ThrowUnlessDone(const std::string& answerText);

// The client's end: sends a formatted request, returns the answer's text; throws
// std::runtime_error when the service cannot be reached.
using SettingsSender = std::function<std::string(const std::string& request)>;

struct SettingsServiceEnvironment {
    std::string dataDirectory;  // with its trailing separator
    std::string settingsFileName = names::kSettingsFile;
    std::reference_wrapper<platform::FileSystem> files = platform::SystemFiles();
    ProfileOf profileOf;
    unsigned passwordIterations = store::kPasswordIterations;
};

// Applies one request for this peer, all of it or nothing.
Answer HandleSettingsRequest(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env);

}  // namespace service
