// The machine's registry in memory, for native tests. Key and value names are compared
// without regard to letter case, as Windows does; subkeys keep the case they were made
// with and are listed in the order they were made. Registry objects made from it share
// its contents, and it must outlive them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

class MemoryRegistry {
public:
    using Bytes = std::vector<std::uint8_t>;
    struct Value {
        platform::ValueKind kind;  // any raw kind number may be stored
        Bytes data;
    };

    MemoryRegistry();
    ~MemoryRegistry();
    MemoryRegistry(const MemoryRegistry&) = delete;
    MemoryRegistry& operator=(const MemoryRegistry&) = delete;

    std::unique_ptr<platform::Registry> NewObject();
    platform::RegistryFactory Factory();

    // Seeding: keys on the way are made as needed. A path "" is the root itself.
    void AddKey(platform::RootKey root, const std::string& path);
    void SetValue(platform::RootKey root, const std::string& path, const std::string& name, Value value);
    void SetString(platform::RootKey root, const std::string& path, const std::string& name, const std::string& text);
    void SetExpandString(platform::RootKey root, const std::string& path, const std::string& name,
                         const std::string& text);
    void SetInteger(platform::RootKey root, const std::string& path, const std::string& name, std::int32_t number);
    void SetBinary(platform::RootKey root, const std::string& path, const std::string& name, const Bytes& data);

    // Opening or creating this key or any key below it fails, as for a user without full access.
    void DenyAccess(platform::RootKey root, const std::string& path);

    bool KeyExists(platform::RootKey root, const std::string& path) const;
    std::optional<Value> GetValue(platform::RootKey root, const std::string& path, const std::string& name) const;
    // How many registry objects made from this one hold a key open right now.
    int OpenKeyCount() const { return openKeys_; }

    // The bytes the registry holds for a string (with its NUL) and for a 32-bit integer.
    static Bytes StringBytes(const std::string& text);
    static Bytes IntegerBytes(std::int32_t number);

private:
    struct Key;
    class Object;
    friend class Object;

    Key* Find(platform::RootKey root, const std::string& path) const;
    Key* FindOrCreate(platform::RootKey root, const std::string& path);
    bool Denied(platform::RootKey root, const std::string& path) const;

    std::map<platform::RootKey, std::unique_ptr<Key>> roots_;
    std::vector<std::pair<platform::RootKey, std::string>> denied_;
    int openKeys_ = 0;
};
