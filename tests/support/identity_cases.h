// Registry contents and the answers the identity functions must give for them, shared by
// the tests over the memory registry and over the real one so both meet the same cases.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace identity_cases {

extern const char kControlKey[];
extern const char kLogonKey[];
extern const char kProfileListKey[];
// The key the value-level cases read and write below; tests delete it afterwards.
extern const char kScratchKey[];

// One thing put under HKEY_LOCAL_MACHINE: a key alone, or a value of some kind.
struct Entry {
    enum class Kind { Key, String, ExpandString, Integer, Binary };
    Kind kind;
    std::string path;
    std::string name;
    std::string text;
    std::int32_t number;
    std::vector<std::uint8_t> bytes;
};
using Seed = std::vector<Entry>;

Entry Key(const std::string& path);
Entry Str(const std::string& path, const std::string& name, const std::string& text);
Entry Expand(const std::string& path, const std::string& name, const std::string& text);
Entry Int(const std::string& path, const std::string& name, std::int32_t number);
Entry Bin(const std::string& path, const std::string& name, std::vector<std::uint8_t> bytes);

// Writes every entry through the registry object; throws when one cannot be written.
void Apply(platform::Registry& reg, const Seed& seed);

// What a value holds, as "absent", "string:abc", "expand:%X%", "integer:-7", "binary" or
// "other": read back through a registry object, which is left with no key open.
std::string Describe(platform::Registry& reg, const std::string& path, const std::string& name);

struct UserNameCase {
    std::string label;
    Seed seed;
    std::string expected;
};

struct ProfileNameCase {
    std::string label;
    Seed seed;
    std::string user;
    std::string expected;
};

struct ProfileListCase {
    std::string label;
    Seed seed;
    std::vector<std::string> names;
    std::vector<std::string> withDirectories;
};

struct ReadCase {
    std::string label;
    Seed seed;
    std::string path;
    std::string name;
    std::string expected;
};

// Writes the text as the given kind to kScratchKey\A\B, value "Setting", over the seed.
struct WriteCase {
    std::string label;
    Seed seed;
    std::string text;
    int kind;
    std::string stored;  // as Describe puts it
};

// One value of each kind, and how a registry object reports it: the reads that do not fit
// its kind must find nothing, even where its bytes would make sense to them.
struct KindCase {
    std::string label;
    Entry entry;
    platform::ValueKind kind;
    std::string text;
    std::int32_t number;
};

extern const char kWritePath[];
extern const char kWriteName[];

const std::vector<UserNameCase>& UserNameCases();
const std::vector<ProfileNameCase>& ProfileNameCases();
const std::vector<ProfileListCase>& ProfileListCases();
const std::vector<ReadCase>& ReadCases();
const std::vector<WriteCase>& WriteCases();
const std::vector<KindCase>& KindCases();

// Names the parameterised tests by the case labels.
struct Label {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return info.param.label;
    }
};

// Failure messages name a case by its label rather than dump its bytes.
inline void PrintTo(const UserNameCase& c, std::ostream* out) { *out << c.label; }
inline void PrintTo(const ProfileNameCase& c, std::ostream* out) { *out << c.label; }
inline void PrintTo(const ProfileListCase& c, std::ostream* out) { *out << c.label; }
inline void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.label; }
inline void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.label; }
inline void PrintTo(const KindCase& c, std::ostream* out) { *out << c.label; }

}  // namespace identity_cases
