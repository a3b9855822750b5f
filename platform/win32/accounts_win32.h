// Windows accounts through advapi32 and netapi32: who a token belongs to, the names of SIDs
// and the local accounts that can log on.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/accounts.h"

namespace platform {

// The token's user by SID and name and its membership of Administrators; an empty SID when
// the token cannot be read.
Account TokenAccount(HANDLE token);
// The token's user as "S-1-5-21-..." alone (no name lookup); empty when the token does not say.
std::string TokenSid(HANDLE token);
// This process's account, from its own token.
Account ProcessAccount();

// The name Windows gives the SID: "name", or "DOMAIN\name" where the domain is not this PC;
// empty when Windows cannot name it.
std::string AccountNameOfSid(const std::string& sid);
// The SID of an account name ("name" or "DOMAIN\name"); empty when Windows does not know it.
std::string SidOfAccountName(const std::string& name);

// The normal local accounts (NetUserEnum, FILTER_NORMAL_ACCOUNT), with their SIDs; those
// whose SID cannot be looked up are left out.
std::vector<Account> LocalAccounts();

}  // namespace platform
