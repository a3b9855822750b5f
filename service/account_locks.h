// Which accounts were locked when their session was last seen, kept in a file of the data
// folder so that signing out, or a restart of the service or of Windows, does not unlock them:
// the next logon of such an account starts its copy locked. One account's section name a line.
#pragma once

#include <string>

#include "platform/files.h"

namespace service {

// Only SYSTEM and administrators may read it: who was locked is nobody else's business.
inline constexpr char kAccountLocksSecurity[] = "D:P(A;;FA;;;SY)(A;;FA;;;BA)";

class AccountLocks {
public:
    AccountLocks(platform::FileSystem& files, std::string fileName);

    // A missing or unreadable file locks nobody.
    bool Locked(const std::string& account);
    // False when the file could not be written; the state is then as it was.
    bool Set(const std::string& account, bool locked);

private:
    platform::FileSystem& files_;
    std::string fileName_;
};

}  // namespace service
