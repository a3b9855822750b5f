// Where the settings file and the access logs live while the Vardex service writes them: a
// folder of the machine's common application data (names::kDataFolder) that only SYSTEM and
// administrators may change and every user may read. vardex.exe reads there, the service
// writes there; both find it here.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/secured_folder.h"
#include "service/data_folder_rules.h"

namespace service {

// Owned by Administrators, protected from the parent's entries; inherited by everything made
// inside.
inline constexpr char kDataFolderSecurity[] = "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)";

// What only SYSTEM and administrators may read: the settings file (its password hashes) and
// the guessing counts. Not inherited from the folder, whose list lets every user read (the
// logs).
inline constexpr char kPrivateFileSecurity[] = "D:P(A;;FA;;;SY)(A;;FA;;;BA)";

// Gives a file of the data folder kPrivateFileSecurity. False when it could not.
bool SecurePrivateFile(const std::string& path, const platform::FolderSecurity& apply = platform::ApplyFolderSecurity);

// The data folder, with a trailing separator; empty when the shell does not know the common
// application data.
std::string DataDirectory();

// Who owns the file or folder, read without following a link. The account the service runs as
// counts as SYSTEM: it is SYSTEM on Windows, and under Wine, which keeps no owners, every file
// is the one user's.
FolderOwner ReadOwner(const std::string& path);

// The folder's facts as JudgeDataFolder needs them, the path itself and not what it links to.
FolderFacts ExamineFolder(const std::string& path);
// The seam a test sets: Wine makes no junctions and keeps no owner but its one user.
using FolderExaminer = std::function<FolderFacts(const std::string& path)>;

struct PreparedFolder {
    // The folder is there with its access list.
    bool secured = false;
    // A folder that was there and could not be trusted: where it went (empty when it could not
    // be renamed), and why.
    bool setAside = false;
    std::string asideTo;
    std::string reason;
};

// The service's start: a folder that is a link or not the service's own is renamed aside; then
// the folder is made with its access list (one that was there gets it again) and, when it holds
// no settings file, the one beside the program copied in (programDirectory ends in a
// separator), and the settings file gets kPrivateFileSecurity. dataDirectory ends in a separator.
PreparedFolder PrepareDataFolder(const std::string& programDirectory, const std::string& dataDirectory,
                                 const FolderExaminer& examine = ExamineFolder,
                                 const platform::FolderSecurity& apply = platform::ApplyFolderSecurity);

}  // namespace service
