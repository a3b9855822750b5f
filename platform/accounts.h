// A Windows account as the program knows it: by its SID, shown by its name.
#pragma once

#include <string>

namespace platform {

struct Account {
    // "S-1-5-21-...": the settings section and log of the account. Empty where Windows has no
    // accounts (the 9x family), whose users are known by name alone.
    std::string sid;
    std::string name;  // "name", or "DOMAIN\name" for an account of another domain
    // In BUILTIN\Administrators, enabled or for denial only (an administrator's filtered token).
    bool administratorsMember = false;
};

}  // namespace platform
