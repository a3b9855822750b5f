// The Admin page's boot options on Windows NT, as the boot configuration holds them: what
// "bcdedit /enum" shows is read back into the two check boxes, and the check boxes are
// applied as bcdedit's documented switches. Portable, so the reading and the commands are
// tested natively; the service runs bcdedit.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace service {

struct BootOptions {
    // "Disable Boot Keys": the current loader's boot menu policy Standard (no F8 menu) and its
    // automatic recovery off.
    bool keysDisabled = false;
    // "Enable Boot Menu": the boot manager shows its menu, for kBootMenuSeconds.
    bool menu = false;

    bool operator==(const BootOptions& o) const { return keysDisabled == o.keysDisabled && menu == o.menu; }
};

constexpr int kBootMenuSeconds = 10;

// One entry of "bcdedit /enum": its elements by name, names in lower case, values as shown
// (the first line of a value that runs over several lines).
using BcdEntry = std::map<std::string, std::string>;

// The entry whose identifier is `identifier` ("{current}", "{bootmgr}") in bcdedit's listing;
// empty when there is none.
BcdEntry FindBcdEntry(const std::string& listing, const std::string& identifier);

// The options as Windows holds them, from "bcdedit /enum {current}" and "bcdedit /enum
// {bootmgr}". A value missing or unreadable counts as the option off.
BootOptions ReadBootOptions(const std::string& currentListing, const std::string& bootManagerListing);

// bcdedit's arguments, one run each, that make Windows hold these options.
std::vector<std::vector<std::string>> BootCommands(const BootOptions& options);

// "keys=1 menu=0", as the settings pipe carries them.
std::string FormatBootOptions(const BootOptions& options);
bool ParseBootOptions(const std::string& text, BootOptions& options);

}  // namespace service
