// Whether the service may use the data folder it finds: one made in advance by a user (who
// could then read or swap the files) or made as a link to somewhere else is set aside under
// another name and a fresh one made. Portable, so the rules are tested natively.
#pragma once

#include <string>

namespace service {

enum class FolderOwner { System, Administrators, Other, Unknown };

// What the service reads of the path, without following it.
struct FolderFacts {
    bool exists = false;
    bool directory = false;
    bool reparsePoint = false;  // a junction, a symbolic link or another reparse point
    FolderOwner owner = FolderOwner::Unknown;
};

enum class FolderVerdict {
    Make,      // nothing there: made fresh
    Use,       // the service's own: kept, its access list set again
    SetAside,  // renamed aside, then made fresh
};

struct FolderJudgement {
    FolderVerdict verdict = FolderVerdict::Make;
    std::string reason;  // with SetAside, for the event log
};

FolderJudgement JudgeDataFolder(const FolderFacts& facts);

// The name the folder is renamed to: "<folder>.old-<yyyymmdd-hhmmss>", beside it. folder
// without a trailing separator; the time's fields as the clock gives them.
std::string AsideName(const std::string& folder, int year, int month, int day, int hour, int minute, int second);

}  // namespace service
