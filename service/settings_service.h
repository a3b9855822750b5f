// The Vardex service's settings requests applied: the request (service/protocol.h) says what the
// client wants; who asks is the peer, as Windows tells the service. Portable, so the rules and
// the writes are tested natively.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/names.h"
#include "platform/files.h"
#include "service/event_records.h"
#include "service/protocol.h"
#include "service/settings_rules.h"
#include "store/password_store.h"

namespace service {

struct SettingsServiceEnvironment {
    std::string dataDirectory;  // with its trailing separator
    std::string settingsFileName = names::kSettingsFile;
    std::reference_wrapper<platform::FileSystem> files = platform::SystemFiles();
    ProfileOf profileOf;
    // Gives a file an access list from a security-descriptor string (the data folder's seam);
    // none: the logs keep what they inherit.
    std::function<bool(const std::string& path, const std::string& sddl)> secureFile;
    unsigned passwordIterations = store::kPasswordIterations;
    // After each write of the settings file: where it gets its access list again.
    std::function<void(const std::string& path)> settingsWritten;
    // Runs the system's bcdedit with these arguments: its exit code, and what it printed in
    // output. None: boot options are refused as failed.
    std::function<int(const std::vector<std::string>& arguments, std::string& output)> runBcdedit;
    // Where the records of changes applied and refused go.
    EventSink events;
    // What the service knows of a session's copy; false when it knows none there. None: a
    // status request is answered as for a session without a copy.
    std::function<bool(unsigned long session, ClientReport& report)> sessionState;
};

// A complete new copy beside the file, then copied over it: the file is never half-written.
void ReplaceFile(platform::FileSystem& files, const std::string& fileName, const std::string& content);

// Applies one request for this peer, all of it or nothing.
Answer HandleSettingsRequest(const Peer& peer, const Request& request, const SettingsServiceEnvironment& env);

}  // namespace service
