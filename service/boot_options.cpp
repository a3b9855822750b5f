/*
 * Translates between bcdedit's text and two flags, without running anything itself.
 * ReadBootOptions takes one entry out of each of two listings through FindBcdEntry and reduces its
 * elements to the flags; BootCommands goes the other way and yields argument lists.
 * FormatBootOptions and ParseBootOptions carry the same flags as a line of fixed width.
 */
#include "service/boot_options.h"

#include <cctype>
#include <sstream>

namespace service {

namespace {

std::string Lower(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, which bytes above 127 are
    // where char is signed; hence the cast.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// "name    value": a name of letters at the line's start, then spaces, then the value.
bool SplitElement(const std::string& line, std::string& name, std::string& value)
{
    std::size_t end = 0;
    while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end])))
        ++end;
    // A rule of dashes stops at end 0, and a single word reaches the end of the line; neither is
    // an element.
    if (end == 0 || end == line.size() || (line[end] != ' ' && line[end] != '\t'))
        return false;
    const std::size_t start = line.find_first_not_of(" \t", end);
    if (start == std::string::npos)
        return false;
    name = Lower(line.substr(0, end));
    value = line.substr(start);
    // std::getline leaves the carriage return of a Windows line ending, and "Yes\r" would not
    // compare equal to "yes".
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
        value.pop_back();
    return true;
}

bool IsYes(const std::string& value) { return Lower(value) == "yes"; }

}  // namespace

BcdEntry FindBcdEntry(const std::string& listing, const std::string& identifier)
{
    // Entries are separated by blank lines; each starts with a title and a rule of dashes.
    std::istringstream lines(listing);
    std::string line;
    BcdEntry entry;
    // Closes the entry gathered so far: a match is kept for the caller to return, anything else is
    // emptied so that the next entry starts fresh. On several blank lines in a row the entry is
    // empty and nothing happens.
    auto finish = [&](BcdEntry& e) {
        const auto id = e.find("identifier");
        const bool found = id != e.end() && Lower(id->second) == Lower(identifier);
        if (!found)
            e.clear();
        return found;
    };
    while (std::getline(lines, line)) {
        if (IsBlank(line)) {
            if (finish(entry))
                return entry;
            continue;
        }
        std::string name, value;
        // A value's further lines start with spaces; the title and its rule have no value.
        if (std::isspace(static_cast<unsigned char>(line[0])) || !SplitElement(line, name, value))
            continue;
        // emplace keeps the first value if a name comes twice. A title of several words also lands
        // here, "Windows Boot Loader" as windows = "Boot Loader", an element that is not looked
        // up.
        entry.emplace(name, value);
    }
    // The last entry may end with the text instead of a blank line. If it does not match, this
    // empties it, which is how "not found" is returned.
    finish(entry);
    return entry;
}

BootOptions ReadBootOptions(const std::string& currentListing, const std::string& bootManagerListing)
{
    const BcdEntry loader = FindBcdEntry(currentListing, "{current}");
    const BcdEntry manager = FindBcdEntry(bootManagerListing, "{bootmgr}");
    // A missing element reads as an empty string, which equals none of "standard", "no" and "yes",
    // so its option comes out as off.
    auto value = [](const BcdEntry& e, const char* name) {
        const auto found = e.find(name);
        return found == e.end() ? std::string() : found->second;
    };
    BootOptions options;
    // Both elements must agree: a standard policy with recovery still on gives false.
    options.keysDisabled =
        Lower(value(loader, "bootmenupolicy")) == "standard" && Lower(value(loader, "recoveryenabled")) == "no";
    options.menu = IsYes(value(manager, "displaybootmenu"));
    return options;
}

std::vector<std::vector<std::string>> BootCommands(const BootOptions& options)
{
    std::vector<std::vector<std::string>> runs;
    // Both branches write the same two elements, so the outcome does not depend on what was set
    // before. The timeout is touched only when the menu is turned on.
    if (options.keysDisabled) {
        runs.push_back({"/set", "{current}", "bootmenupolicy", "standard"});
        runs.push_back({"/set", "{current}", "recoveryenabled", "no"});
    } else {
        // The keys back: F8's menu and automatic recovery, as Windows 7 had them.
        runs.push_back({"/set", "{current}", "bootmenupolicy", "legacy"});
        runs.push_back({"/set", "{current}", "recoveryenabled", "yes"});
    }
    if (options.menu) {
        runs.push_back({"/set", "{bootmgr}", "displaybootmenu", "yes"});
        runs.push_back({"/timeout", std::to_string(kBootMenuSeconds)});
    } else {
        runs.push_back({"/set", "{bootmgr}", "displaybootmenu", "no"});
    }
    return runs;
}

std::string FormatBootOptions(const BootOptions& options)
{
    return std::string("keys=") + (options.keysDisabled ? "1" : "0") + " menu=" + (options.menu ? "1" : "0");
}

bool ParseBootOptions(const std::string& text, BootOptions& options)
{
    // The length is 5 + 1 + 6 + 1 = 13, which puts the digits at 5 and 12, as in "keys=1 menu=0".
    // The size test comes first so that both indexes exist, and options stays untouched on every
    // failure.
    if (text.size() != 13 || text.compare(0, 5, "keys=") != 0 || text.compare(6, 6, " menu=") != 0)
        return false;
    const char keys = text[5];
    const char menu = text[12];
    if ((keys != '0' && keys != '1') || (menu != '0' && menu != '1'))
        return false;
    options.keysDisabled = keys == '1';
    options.menu = menu == '1';
    return true;
}

}  // namespace service
