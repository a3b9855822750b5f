/*
 * Holds a registry as one tree of keys per root and hands out registry objects that work on that
 * shared tree. An object remembers its open key as a root and a path and walks the tree again on
 * each access, so it sees at once what other objects or the test's own calls changed. Values are
 * stored as a kind plus raw bytes, and the typed reads check the kind before decoding. Denied
 * paths are consulted when an object opens or deletes a key, not when a test seeds or inspects the
 * tree.
 */
#include "tests/support/memory_registry.h"

#include <algorithm>
#include <cstring>

using platform::RootKey;
using platform::ValueKind;

namespace {

// Folds only A to Z, whatever the locale, so names that differ in the case of an accented letter
// stay different. The sizes are compared first because std::equal reads as many characters from b
// as a has.
bool SameName(const std::string& a, const std::string& b)
{
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// Key path components; empty ones (a leading backslash, say) are skipped.
std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    // The added backslash ends the last component, which would otherwise never be pushed:
    // "\Software\\X" gives "Software" and "X", and "" gives nothing.
    for (char c : path + '\\') {
        if (c != '\\') {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    return parts;
}

bool IsString(ValueKind kind) { return kind == ValueKind::String || kind == ValueKind::ExpandString; }

}  // namespace

// A key owns its whole subtree. Subkeys sit behind unique_ptr, so a Key pointer stays good while
// its siblings are added or removed; a Value pointer points into the vector itself and may dangle
// once a value is added or erased.
struct MemoryRegistry::Key {
    std::string name;
    std::vector<std::unique_ptr<Key>> subkeys;
    std::vector<std::pair<std::string, Value>> values;

    Key* Child(const std::string& childName) const
    {
        for (const auto& key : subkeys)
            if (SameName(key->name, childName))
                return key.get();
        return nullptr;
    }

    Key* ChildOrNew(const std::string& childName)
    {
        if (Key* key = Child(childName))
            return key;
        subkeys.push_back(std::make_unique<Key>());
        subkeys.back()->name = childName;
        return subkeys.back().get();
    }

    Value* Find(const std::string& valueName)
    {
        for (auto& entry : values)
            if (SameName(entry.first, valueName))
                return &entry.second;
        return nullptr;
    }

    // Overwriting keeps the value's place in the list and the letter case of its first name:
    // setting "PATH" over "Path" still lists "Path".
    void Set(const std::string& valueName, Value value)
    {
        if (Value* old = Find(valueName)) {
            *old = std::move(value);
        } else {
            values.emplace_back(valueName, std::move(value));
        }
    }
};

// One registry object: a root and at most one open key, kept as a path so that a key
// deleted meanwhile is simply not found any more.
class MemoryRegistry::Object final : public platform::Registry {
public:
    explicit Object(MemoryRegistry& data) : data_(data) {}
    // Gives back the count of an object dropped with its key open, which touches the shared
    // registry and so needs it alive.
    ~Object() override { CloseKey(); }

    void SetRootKey(RootKey root) override
    {
        // Choosing the same root again keeps the open key; a different root closes it, since path_
        // would otherwise be looked up under the wrong root.
        if (root != root_)
            CloseKey();
        root_ = root;
    }

    bool OpenKey(const std::string& path, platform::KeyOpening how) override
    {
        // The old key is closed first, so a failed open leaves the object with no key at all.
        CloseKey();
        // Denial is tested before FindOrCreate, so a refused creation leaves no partial path
        // behind.
        if (data_.Denied(root_, path))
            return false;
        if ((how == platform::KeyOpening::CreateIfMissing ? data_.FindOrCreate(root_, path)
                                                          : data_.Find(root_, path)) == nullptr)
            return false;
        path_ = path;
        open_ = true;
        ++data_.openKeys_;
        return true;
    }

    void CloseKey() override
    {
        // Makes a second close harmless; without it openKeys_ would be decremented twice.
        if (!open_)
            return;
        open_ = false;
        --data_.openKeys_;
    }

    bool ValueExists(const std::string& name) override { return Find(name) != nullptr; }

    ValueKind GetDataKind(const std::string& name) override
    {
        // None is the answer for a missing value and for one stored with kind None; ValueExists
        // tells the two apart.
        const Value* value = Find(name);
        if (value == nullptr)
            return ValueKind::None;
        switch (value->kind) {
        case ValueKind::None:
        case ValueKind::String:
        case ValueKind::ExpandString:
        case ValueKind::Binary:
        case ValueKind::Integer:
        case ValueKind::MultiString: return value->kind;
        // Raw kind numbers outside the list are reported as Other, while GetValue still returns
        // the number as stored.
        default: return ValueKind::Other;
        }
    }

    std::string ReadString(const std::string& name) override
    {
        const Value* value = Find(name);
        if (value == nullptr || !IsString(value->kind))
            return {};
        // Stops at the first NUL, or at the end of the data if there is none, so unterminated
        // bytes can be read too.
        const auto end = std::find(value->data.begin(), value->data.end(), 0);
        return std::string(value->data.begin(), end);
    }

    std::int32_t ReadInteger(const std::string& name) override
    {
        const Value* value = Find(name);
        // A wrong kind or a size other than four bytes reads as 0, just like a missing value or a
        // stored 0.
        if (value == nullptr || value->kind != ValueKind::Integer || value->data.size() != 4)
            return 0;
        // Lowest byte first: F9 FF FF FF becomes 0xFFFFFFF9, which is -7. The top byte is cast
        // before its shift because 0xFF << 24 does not fit a signed int.
        const std::uint32_t bits = value->data[0] | value->data[1] << 8 | value->data[2] << 16 |
                                   static_cast<std::uint32_t>(value->data[3]) << 24;
        std::int32_t number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return number;
    }

    bool WriteString(const std::string& name, const std::string& text) override
    {
        return Write(name, {ValueKind::String, StringBytes(text)});
    }

    bool WriteExpandString(const std::string& name, const std::string& text) override
    {
        return Write(name, {ValueKind::ExpandString, StringBytes(text)});
    }

    bool WriteInteger(const std::string& name, std::int32_t number) override
    {
        return Write(name, {ValueKind::Integer, IntegerBytes(number)});
    }

    bool WriteBinaryData(const std::string& name, const std::vector<std::uint8_t>& data) override
    {
        return Write(name, {ValueKind::Binary, data});
    }

    bool DeleteValue(const std::string& name) override
    {
        Key* key = Current();
        if (key == nullptr)
            return false;
        const auto old = std::find_if(key->values.begin(), key->values.end(),
                                      [&](const auto& entry) { return SameName(entry.first, name); });
        if (old == key->values.end())
            return false;
        key->values.erase(old);
        return true;
    }

    std::vector<std::string> GetKeyNames() override
    {
        std::vector<std::string> names;
        if (const Key* key = Current())
            for (const auto& subkey : key->subkeys)
                names.push_back(subkey->name);
        return names;
    }

    std::vector<std::string> GetValueNames() override
    {
        std::vector<std::string> names;
        if (const Key* key = Current())
            for (const auto& entry : key->values)
                names.push_back(entry.first);
        return names;
    }

    bool DeleteKey(const std::string& path) override
    {
        // The path counts from the root, whatever key is open. An empty path is refused, so a root
        // itself cannot be deleted.
        auto parts = Components(path);
        if (parts.empty() || data_.Denied(root_, path))
            return false;
        const std::string last = parts.back();
        parts.pop_back();
        // Walks to the parent, because the key has to be erased from its parent's list.
        Key* parent = data_.roots_.at(root_).get();
        for (const auto& part : parts)
            if ((parent = parent->Child(part)) == nullptr)
                return false;
        auto& subkeys = parent->subkeys;
        const auto old =
            std::find_if(subkeys.begin(), subkeys.end(), [&](const auto& key) { return SameName(key->name, last); });
        if (old == subkeys.end())
            return false;
        // Frees the key with everything below it. An object that has it open keeps its count until
        // it closes, but its reads find nothing and its writes return false.
        subkeys.erase(old);
        return true;
    }

private:
    // Looked up afresh on each call, never cached: a key deleted and made again under the same
    // path is found again. Denial is not checked here, so a key already open stays usable after
    // DenyAccess.
    Key* Current() const { return open_ ? data_.Find(root_, path_) : nullptr; }

    Value* Find(const std::string& name) const
    {
        Key* key = Current();
        return key == nullptr ? nullptr : key->Find(name);
    }

    bool Write(const std::string& name, Value value)
    {
        Key* key = Current();
        if (key == nullptr)
            return false;
        key->Set(name, std::move(value));
        return true;
    }

    MemoryRegistry& data_;
    RootKey root_ = RootKey::CurrentUser;
    std::string path_;
    bool open_ = false;
};

MemoryRegistry::MemoryRegistry()
{
    // Every root exists from the start, so the walks can begin with at(), which would throw for a
    // root not set up here.
    for (RootKey root : {RootKey::ClassesRoot, RootKey::CurrentUser, RootKey::LocalMachine, RootKey::Users})
        roots_[root] = std::make_unique<Key>();
}

// Defined here because destroying the unique_ptrs in roots_ needs the complete Key type, which the
// header only declares.
MemoryRegistry::~MemoryRegistry() = default;

std::unique_ptr<platform::Registry> MemoryRegistry::NewObject() { return std::make_unique<Object>(*this); }

platform::RegistryFactory MemoryRegistry::Factory()
{
    // Captures this, so the factory, like the objects it makes, must not be used after the
    // registry is gone.
    return [this] { return NewObject(); };
}

void MemoryRegistry::AddKey(RootKey root, const std::string& path) { FindOrCreate(root, path); }

void MemoryRegistry::SetValue(RootKey root, const std::string& path, const std::string& name, Value value)
{
    // FindOrCreate does not return null, so the result is used directly.
    FindOrCreate(root, path)->Set(name, std::move(value));
}

void MemoryRegistry::SetString(RootKey root, const std::string& path, const std::string& name, const std::string& text)
{
    SetValue(root, path, name, {ValueKind::String, StringBytes(text)});
}

void MemoryRegistry::SetExpandString(RootKey root, const std::string& path, const std::string& name,
                                     const std::string& text)
{
    SetValue(root, path, name, {ValueKind::ExpandString, StringBytes(text)});
}

void MemoryRegistry::SetInteger(RootKey root, const std::string& path, const std::string& name, std::int32_t number)
{
    SetValue(root, path, name, {ValueKind::Integer, IntegerBytes(number)});
}

void MemoryRegistry::SetBinary(RootKey root, const std::string& path, const std::string& name, const Bytes& data)
{
    SetValue(root, path, name, {ValueKind::Binary, data});
}

// Rules add up and cannot be withdrawn; an empty path denies the whole root.
void MemoryRegistry::DenyAccess(RootKey root, const std::string& path) { denied_.emplace_back(root, path); }

bool MemoryRegistry::KeyExists(RootKey root, const std::string& path) const { return Find(root, path) != nullptr; }

std::optional<MemoryRegistry::Value> MemoryRegistry::GetValue(RootKey root, const std::string& path,
                                                              const std::string& name) const
{
    Key* key = Find(root, path);
    const Value* value = key == nullptr ? nullptr : key->Find(name);
    if (value == nullptr)
        return std::nullopt;
    // Returns a copy, which later writes or deletions do not touch.
    return *value;
}

MemoryRegistry::Bytes MemoryRegistry::StringBytes(const std::string& text)
{
    // "abc" becomes four bytes. A NUL inside the text is stored as well, though ReadString would
    // stop there.
    Bytes data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

MemoryRegistry::Bytes MemoryRegistry::IntegerBytes(std::int32_t number)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    // Shifting fixes the order as lowest byte first on any host, matching ReadInteger: -7 gives F9
    // FF FF FF.
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

MemoryRegistry::Key* MemoryRegistry::Find(RootKey root, const std::string& path) const
{
    Key* key = roots_.at(root).get();
    for (const auto& part : Components(path))
        if ((key = key->Child(part)) == nullptr)
            return nullptr;
    return key;
}

MemoryRegistry::Key* MemoryRegistry::FindOrCreate(RootKey root, const std::string& path)
{
    Key* key = roots_.at(root).get();
    // Existing keys are matched without regard to case and keep their spelling; only the missing
    // rest of the path is made.
    for (const auto& part : Components(path))
        key = key->ChildOrNew(part);
    return key;
}

bool MemoryRegistry::Denied(RootKey root, const std::string& path) const
{
    const auto parts = Components(path);
    return std::any_of(denied_.begin(), denied_.end(), [&](const auto& rule) {
        const auto prefix = Components(rule.second);
        // Compares whole components: a rule for "Software\Foo" covers "software\foo\Bar" but not
        // "Software\Foobar". The size test keeps std::equal from reading past the end of a shorter
        // path.
        return rule.first == root && prefix.size() <= parts.size() &&
               std::equal(prefix.begin(), prefix.end(), parts.begin(), SameName);
    });
}
