// Who is logged on, which settings section belongs to a user, and which user profiles
// the machine has, read from the Windows 9x registry layout under HKEY_LOCAL_MACHINE.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

namespace store {

extern const char kDefaultProfile[];  // ".Default"

// Registry kinds as WriteRegValue numbers them.
enum RegKind { kRegString = 1, kRegExpandString = 2, kRegInteger = 3 };

// The text is empty unless a string, expandable string or 32-bit integer value was read.
void ReadRegValue(platform::Registry* reg, platform::RootKey root, const std::string& path, const std::string& name,
                  std::string& text);
// Kind 3 converts the text with store::ParseInt and lets its store::ConversionError through.
void WriteRegValue(platform::Registry* reg, platform::RootKey root, const std::string& path, const std::string& name,
                   const std::string& text, int kind);

std::string GetCurrentUserName(const platform::RegistryFactory& newRegistry);
std::string ProfileNameOf(const platform::RegistryFactory& newRegistry, const std::string& userName);
// Entries "Name" or, with directories, "Name=Dir"; ".Default" (".Default=#") comes last.
enum class ProfileEntries { NamesOnly, WithDirectories };
void GetUserProfiles(const platform::RegistryFactory& newRegistry, std::vector<std::string>& list,
                     ProfileEntries entries);

}  // namespace store
