// Where the settings file and the access logs live while the Vardex service writes them: a
// folder of the machine's common application data (names::kDataFolder) that only SYSTEM and
// administrators may change and every user may read. vardex.exe reads there, the service
// writes there; both find it here.
#pragma once

#include <string>

#include "platform/win32/secured_folder.h"

namespace service {

// Protected from the parent's entries; inherited by everything made inside.
inline constexpr char kDataFolderSecurity[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)";

// What only SYSTEM and administrators may read: the settings file (its password hashes) and
// the guessing counts. Not inherited from the folder, whose list lets every user read (the
// logs).
inline constexpr char kPrivateFileSecurity[] = "D:P(A;;FA;;;SY)(A;;FA;;;BA)";

// Gives a file of the data folder kPrivateFileSecurity. False when it could not.
bool SecurePrivateFile(const std::string& path, const platform::FolderSecurity& apply = platform::ApplyFolderSecurity);

// The data folder, with a trailing separator; empty when the shell does not know the common
// application data.
std::string DataDirectory();

// The service's start: makes the folder with its access list (a folder that was there gets it
// too) and, when it holds no settings file, copies the one beside the program
// (programDirectory ends in a separator), and gives the settings file kPrivateFileSecurity.
// False when the folder or its access list could not be made.
// apply: how an access list is set (the seam a test watches; Wine keeps none).
bool PrepareDataFolder(const std::string& programDirectory,
                       const platform::FolderSecurity& apply = platform::ApplyFolderSecurity);

}  // namespace service
