// Who may change what in the settings file and the access logs, when the Vardex service is
// their only writer: the peer is the Windows user at the other end of the settings pipe, as
// Windows tells it to the service, never as the request says.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace service {

// A session number Windows never gives.
constexpr unsigned long kUnknownSession = 0xFFFFFFFF;

struct Peer {
    std::string userName;
    // That user's section of the settings file: the account's SID where Windows has accounts,
    // else the 9x profile name.
    std::string profile;
    bool administratorsMember = false;
    // The Windows session the peer's end of the pipe was opened in.
    unsigned long session = kUnknownSession;
};

// The settings file's global section ("HotKey", "Admin") is the one named "".
extern const char kGlobalSection[];

// store::IsAdministrator for the peer: adminProfile is the section "Admin" stands for (the
// administrator's SID where accounts have SIDs).
bool ActsAsAdministrator(const Peer& peer, const std::string& admin, const std::string& adminProfile = {});

// A user keeps their own profile's options and password; everything else (the global keys,
// other profiles, the own working hours) belongs to the administrator, and so does the
// password of the administrator's profile (adminProfile) where users share it.
bool MayChange(const Peer& peer, const std::string& admin, const std::string& adminProfile, const std::string& section,
               const std::string& key);

// Windows' boot configuration is the machine's: a member of Administrators, or the user named
// in "Admin" (adminProfile: the section, a SID, it stands for), and nobody while "Admin" is
// empty.
bool MayChangeBootOptions(const Peer& peer, const std::string& admin, const std::string& adminProfile);

// A log is cleared by its own user or the administrator.
bool MayClearLog(const Peer& peer, const std::string& admin, const std::string& logProfile,
                 const std::string& adminProfile = {});

// The access list of an account's log: SYSTEM and Administrators in full, the account itself to
// read, nothing inherited from the data folder (where every user may read).
std::string LogFileSecurity(const std::string& sid);

// A profile name that can stand in a log file's name: no path, no device, nothing empty.
bool IsPlainProfileName(const std::string& profile);

// One key of the settings file as the store reads it.
struct FileKey {
    std::string section;
    std::string key;
    bool list = false;
};

// Every key of the file (scrambled) in order, the first of each name in each section name:
// nothing inside a list block is a header or a key.
std::vector<FileKey> KeysOf(const std::string& content);

// One key of one section whose value a save would change.
struct KeyChange {
    std::string section;
    std::string key;
    bool list = false;
    std::string value;               // a single value
    std::vector<std::string> lines;  // a list block
};

// The keys of wanted (the whole file as the client would write it, scrambled) whose value
// differs from current's (the file as it is), a missing key reading as empty. Keys only
// current has are not changes: a save never removes one, and a password of kHiddenPassword
// is none either.
std::vector<KeyChange> ChangedKeys(const std::string& current, const std::string& wanted);

// What vardex.exe is given in place of each stored password: a damaged hash form, so it
// tells that a password is set, matches no typed text and is never hashed anew. Saved back,
// it changes nothing.
extern const char kHiddenPassword[];

// The settings file (scrambled) with every password that is set replaced by kHiddenPassword,
// the rest as it was.
std::string WithoutPasswords(const std::string& content);

// "[section] key", as a refusal names it.
std::string ChangeName(const KeyChange& change);

struct SavePlan {
    std::vector<std::string> refused;  // ChangeName of each change the peer may not make
    std::string content;               // with none refused: current with every change applied
};

// The profile (settings section) of a Windows user.
using ProfileOf = std::function<std::string(const std::string& userName)>;

// Reads the administrator from current, checks every change against the peer and, only
// when all are allowed, applies them to current with the settings store's own writes.
SavePlan PlanSave(const Peer& peer, const std::string& current, const std::string& wanted, const ProfileOf& profileOf);

}  // namespace service
