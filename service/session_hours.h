// The working hours of each account as the service reads them from the settings file itself,
// so that they run out for it even when the session's copy of vardex.exe never says so.
#pragma once

#include <map>
#include <string>

#include "config/working_hours.h"
#include "platform/files.h"

namespace service {

class HoursBook {
public:
    HoursBook(platform::FileSystem& files, std::string fileName);

    // Reads the file again; what it says counts only when its text changed. False when it could
    // not be read: the last reading stays.
    bool Refresh();
    // The section's hours, or ".Default"'s; none limited before the first reading, or for
    // bounds that are no numbers (vardex.exe cannot load such a file either).
    config::WorkingHours Of(const std::string& section);

private:
    platform::FileSystem& files_;
    std::string fileName_;
    std::string text_;
    std::map<std::string, config::WorkingHours> read_;
};

}  // namespace service
