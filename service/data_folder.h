// Where the settings file and the access logs live while the Vardex service writes them: a
// folder of the machine's common application data that only SYSTEM and administrators may
// change and every user may read.
#pragma once

namespace service {

inline constexpr char kDataFolderName[] = "Vardex";

// Protected from the parent's entries; inherited by everything made inside.
inline constexpr char kDataFolderSecurity[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)";

}  // namespace service
