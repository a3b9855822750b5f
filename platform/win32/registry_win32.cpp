#include "platform/win32/registry_win32.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace {

HKEY RootHandle(RootKey root)
{
    switch (root) {
    case RootKey::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RootKey::CurrentUser: return HKEY_CURRENT_USER;
    case RootKey::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RootKey::Users: return HKEY_USERS;
    }
    return HKEY_CURRENT_USER;
}

ValueKind KindOf(DWORD type)
{
    switch (type) {
    case REG_NONE: return ValueKind::None;
    case REG_SZ: return ValueKind::String;
    case REG_EXPAND_SZ: return ValueKind::ExpandString;
    case REG_BINARY: return ValueKind::Binary;
    case REG_DWORD: return ValueKind::Integer;
    case REG_MULTI_SZ: return ValueKind::MultiString;
    default: return ValueKind::Other;
    }
}

// Paths are always taken from the root; a leading backslash only says so.
std::wstring BelowRoot(const std::string& path) { return Wide(path.substr(!path.empty() && path[0] == '\\' ? 1 : 0)); }

class SystemRegistry final : public Registry {
public:
    void SetRootKey(RootKey root) override
    {
        if (RootHandle(root) == root_)
            return;
        CloseKey();
        root_ = RootHandle(root);
    }

    bool OpenKey(const std::string& path, KeyOpening how) override
    {
        CloseKey();
        HKEY key = nullptr;
        const LONG rc = how == KeyOpening::CreateIfMissing
                            ? RegCreateKeyExW(root_, BelowRoot(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                              KEY_ALL_ACCESS, nullptr, &key, nullptr)
                            : RegOpenKeyExW(root_, BelowRoot(path).c_str(), 0, KEY_ALL_ACCESS, &key);
        if (rc != ERROR_SUCCESS)
            return false;
        key_.Reset(key);
        return true;
    }

    void CloseKey() override { key_.Reset(); }

    bool ValueExists(const std::string& name) override
    {
        DWORD type = 0;
        return QueryKind(name, type);
    }

    ValueKind GetDataKind(const std::string& name) override
    {
        DWORD type = 0;
        return QueryKind(name, type) ? KindOf(type) : ValueKind::None;
    }

    std::string ReadString(const std::string& name) override
    {
        DWORD type = 0;
        std::vector<char> data;
        if (!QueryData(name, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ))
            return {};
        std::wstring text(data.size() / sizeof(wchar_t), L'\0');
        std::memcpy(&text[0], data.data(), text.size() * sizeof(wchar_t));
        return Narrow(text.substr(0, text.find(L'\0')));
    }

    std::int32_t ReadInteger(const std::string& name) override
    {
        DWORD type = 0;
        DWORD value = 0;
        DWORD size = sizeof value;
        const bool read = key_ && RegQueryValueExW(key_.Get(), Wide(name).c_str(), nullptr, &type,
                                                   reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
        if (!read || type != REG_DWORD || size != sizeof value)
            return 0;
        std::int32_t result = 0;
        std::memcpy(&result, &value, sizeof result);
        return result;
    }

    bool WriteString(const std::string& name, const std::string& value) override
    {
        const std::wstring wide = Wide(value);
        return Write(name, REG_SZ, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    }

    bool WriteExpandString(const std::string& name, const std::string& value) override
    {
        const std::wstring wide = Wide(value);
        return Write(name, REG_EXPAND_SZ, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    }

    bool WriteInteger(const std::string& name, std::int32_t value) override
    {
        return Write(name, REG_DWORD, &value, sizeof value);
    }

    bool WriteBinaryData(const std::string& name, const std::vector<std::uint8_t>& data) override
    {
        return Write(name, REG_BINARY, data.data(), data.size());
    }

    bool DeleteValue(const std::string& name) override
    {
        return key_ && RegDeleteValueW(key_.Get(), Wide(name).c_str()) == ERROR_SUCCESS;
    }

    std::vector<std::string> GetKeyNames() override
    {
        std::vector<std::string> names;
        if (!key_)
            return names;
        // A key name is at most 255 characters.
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = 256;
            if (RegEnumKeyExW(key_.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.push_back(Narrow(std::wstring(name, length)));
        }
        return names;
    }

    std::vector<std::string> GetValueNames() override
    {
        std::vector<std::string> names;
        if (!key_)
            return names;
        // A value name is at most 16383 characters.
        std::vector<wchar_t> name(16384);
        for (DWORD index = 0;; ++index) {
            DWORD length = static_cast<DWORD>(name.size());
            if (RegEnumValueW(key_.Get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            names.push_back(Narrow(std::wstring(name.data(), length)));
        }
        return names;
    }

    bool DeleteKey(const std::string& path) override
    {
        const std::wstring below = BelowRoot(path);
        return !below.empty() && RegDeleteTreeW(root_, below.c_str()) == ERROR_SUCCESS;
    }

private:
    bool QueryKind(const std::string& name, DWORD& type)
    {
        return key_ &&
               RegQueryValueExW(key_.Get(), Wide(name).c_str(), nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS;
    }

    // The value's bytes; the size is asked again when the value grows in between.
    bool QueryData(const std::string& name, DWORD& type, std::vector<char>& data)
    {
        if (!key_)
            return false;
        const std::wstring wideName = Wide(name);
        DWORD size = 0;
        LONG rc = RegQueryValueExW(key_.Get(), wideName.c_str(), nullptr, &type, nullptr, &size);
        while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
            data.resize(size + 1);
            size = static_cast<DWORD>(data.size());
            rc = RegQueryValueExW(key_.Get(), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                  &size);
            if (rc == ERROR_SUCCESS) {
                data.resize(size);
                return true;
            }
        }
        return false;
    }

    bool Write(const std::string& name, DWORD type, const void* data, std::size_t size)
    {
        return key_ && RegSetValueExW(key_.Get(), Wide(name).c_str(), 0, type, static_cast<const BYTE*>(data),
                                      static_cast<DWORD>(size)) == ERROR_SUCCESS;
    }

    HKEY root_ = HKEY_CURRENT_USER;
    OwnedKey key_;
};

}  // namespace

std::unique_ptr<Registry> NewSystemRegistry() { return std::make_unique<SystemRegistry>(); }

}  // namespace platform
