// The registry object the identity functions and the settings model work through:
// a root key, at most one open key, and the value operations they need.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine, Users };

// Value kinds as the registry numbers them (REG_SZ, REG_EXPAND_SZ, REG_DWORD, ...).
enum class ValueKind : std::uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    Integer = 4,
    MultiString = 7,
    Other = 0xFFFFFFFFu,
};

// Whether OpenKey makes a key that does not exist.
enum class KeyOpening { Existing, CreateIfMissing };

// Registry failures are never exceptions: operations report them by their result.
class Registry {
public:
    virtual ~Registry() = default;
    // Changing the root closes the open key.
    virtual void SetRootKey(RootKey root) = 0;
    // Opens a path below the root key with full access, creating it when asked.
    // Closes any key that was open before.
    virtual bool OpenKey(const std::string& path, KeyOpening how) = 0;
    virtual void CloseKey() = 0;
    // The remaining value operations act on the open key; without one they find nothing.
    virtual bool ValueExists(const std::string& name) = 0;
    // None for a missing value too; kinds without a name here give Other.
    virtual ValueKind GetDataKind(const std::string& name) = 0;
    // A string or expandable string up to its first NUL, never expanded; "" for other kinds.
    virtual std::string ReadString(const std::string& name) = 0;
    // A 32-bit integer value; 0 for other kinds.
    virtual std::int32_t ReadInteger(const std::string& name) = 0;
    virtual bool WriteString(const std::string& name, const std::string& value) = 0;
    virtual bool WriteExpandString(const std::string& name, const std::string& value) = 0;
    virtual bool WriteInteger(const std::string& name, std::int32_t value) = 0;
    virtual bool WriteBinaryData(const std::string& name, const std::vector<std::uint8_t>& data) = 0;
    virtual bool DeleteValue(const std::string& name) = 0;
    // Subkey names of the open key in the order the registry lists them.
    virtual std::vector<std::string> GetKeyNames() = 0;
    // Value names of the open key in the order the registry lists them.
    virtual std::vector<std::string> GetValueNames() = 0;
    // Deletes a key below the root with all its subkeys; the root itself is never deleted.
    virtual bool DeleteKey(const std::string& path) = 0;
};

using RegistryFactory = std::function<std::unique_ptr<Registry>()>;

}  // namespace platform
