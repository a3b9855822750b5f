/*
 * Builds registry contents for tests as plain lists of entries, writes them to a registry, reads a
 * value back as text, and hands out tables that pair such contents with the result expected from
 * them. The small builder functions make entries, the tables combine them into seeds, and Apply
 * writes a seed one entry at a time. Describe turns a stored value into the "kind:text" form that
 * the write cases use as their expected result. Apply and Describe both switch the registry object
 * they are given to the local machine root and leave it there, with the key they opened closed
 * again.
 */
#include "tests/support/identity_cases.h"

#include <climits>
#include <stdexcept>

#include "store/identity.h"

namespace identity_cases {

// These paths carry no root name, because Apply and Describe select the local machine root
// themselves.
const char kControlKey[] = "System\\CurrentControlSet\\Control";
const char kLogonKey[] = "Network\\Logon";
const char kProfileListKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList";
// kWritePath and the PathInOtherCase read case spell this path out again by hand, so a change here
// has to be made there too.
const char kScratchKey[] = "Software\\VardexIdentityTest";
const char kWritePath[] = "Software\\VardexIdentityTest\\A\\B";
const char kWriteName[] = "Setting";

using Kind = Entry::Kind;

// An entry for a key without values: Apply creates the key by opening it, and Write then has
// nothing to add.
Entry Key(const std::string& path) { return {Kind::Key, path, "", "", 0, {}}; }

Entry Str(const std::string& path, const std::string& name, const std::string& text)
{
    return {Kind::String, path, name, text, 0, {}};
}

// The text keeps its percent signs; the expected results in the tables contain them unexpanded as
// well.
Entry Expand(const std::string& path, const std::string& name, const std::string& text)
{
    return {Kind::ExpandString, path, name, text, 0, {}};
}

Entry Int(const std::string& path, const std::string& name, std::int32_t number)
{
    return {Kind::Integer, path, name, "", number, {}};
}

// An empty vector still makes a value, one of binary kind without data, which is different from no
// value at all.
Entry Bin(const std::string& path, const std::string& name, std::vector<std::uint8_t> bytes)
{
    return {Kind::Binary, path, name, "", 0, std::move(bytes)};
}

namespace {

std::string Profile(const std::string& name) { return std::string(kProfileListKey) + "\\" + name; }

const char kImagePath[] = "ProfileImagePath";

// Listed in the order a registry that sorts its subkeys gives them too.
Seed Profiles()
{
    // Only alice, Exp and Zed have a directory as non-empty text. The others each miss in one way:
    // an empty text, another value name, or binary data that spells a path. ProfileListCases
    // expects the three names in this same order, so a reordering here changes its result.
    return {
        Str(Profile("alice"), kImagePath, "C:\\Windows\\Profiles\\alice"),
        Str(Profile("EmptyDir"), kImagePath, ""),
        Expand(Profile("Exp"), kImagePath, "%windir%\\Profiles\\Exp"),
        Str(Profile("NoDir"), "Other", "C:\\Windows\\Profiles\\NoDir"),
        Bin(Profile("RawDir"), kImagePath, {'C', ':', '\\', 0}),
        Str(Profile("Zed"), kImagePath, "C:\\Z"),
    };
}

// The seed is taken by value, so the caller's list stays as it was.
Seed Plus(Seed seed, const Seed& more)
{
    seed.insert(seed.end(), more.begin(), more.end());
    return seed;
}

// The entry need not be a valid UserProfiles value: some cases pass another name or another key to
// show that it does not count.
Seed ProfilesEnabled(Entry userProfiles) { return Plus(Profiles(), {std::move(userProfiles)}); }

// Needs the entry's key to be open already, since it passes only the value's name and data.
bool Write(platform::Registry& reg, const Entry& entry)
{
    switch (entry.kind) {
    // Opening the key with CreateIfMissing has already done all the work.
    case Kind::Key: return true;
    case Kind::String: return reg.WriteString(entry.name, entry.text);
    case Kind::ExpandString: return reg.WriteExpandString(entry.name, entry.text);
    case Kind::Integer: return reg.WriteInteger(entry.name, entry.number);
    case Kind::Binary: return reg.WriteBinaryData(entry.name, entry.bytes);
    }
    // Reached only by a kind without a case above; Apply turns this into an exception.
    return false;
}

}  // namespace

void Apply(platform::Registry& reg, const Seed& seed)
{
    reg.SetRootKey(platform::RootKey::LocalMachine);
    for (const auto& entry : seed) {
        // The && keeps Write from running when the key could not be opened.
        const bool written = reg.OpenKey(entry.path, platform::KeyOpening::CreateIfMissing) && Write(reg, entry);
        // Closed before the check below, so that a throw leaves no key open.
        reg.CloseKey();
        // A failed seed stops the test here, as its case would otherwise run on incomplete
        // contents. Entries written before the failing one stay in the registry.
        if (!written)
            throw std::runtime_error("cannot seed " + entry.path + " " + entry.name);
    }
}

// Gives "absent" for a missing key and for a missing value alike. An integer 5 reads "integer:5",
// and an empty string reads "string:", which keeps it apart from a missing one.
std::string Describe(platform::Registry& reg, const std::string& path, const std::string& name)
{
    reg.SetRootKey(platform::RootKey::LocalMachine);
    if (!reg.OpenKey(path, platform::KeyOpening::Existing))
        return "absent";
    std::string text = "absent";
    if (reg.ValueExists(name)) {
        switch (reg.GetDataKind(name)) {
        case platform::ValueKind::String: text = "string:" + reg.ReadString(name); break;
        case platform::ValueKind::ExpandString: text = "expand:" + reg.ReadString(name); break;
        case platform::ValueKind::Integer: text = "integer:" + std::to_string(reg.ReadInteger(name)); break;
        // The bytes are left out, so two different binary values give the same text.
        case platform::ValueKind::Binary: text = "binary"; break;
        default: text = "other"; break;
        }
    }
    reg.CloseKey();
    return text;
}

// Each case holds its name, the seed and the expected user name. A missing, empty, all-spaces or
// binary value gives ".Default". Only the space character is trimmed, so the tabs around "bob"
// stay.
const std::vector<UserNameCase>& UserNameCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<UserNameCase> cases = {
        {"NoValue", {Key(kControlKey)}, ".Default"},
        {"EmptyValue", {Str(kControlKey, "Current User", "")}, ".Default"},
        {"SpacesOnly", {Str(kControlKey, "Current User", "   ")}, ".Default"},
        {"Plain", {Str(kControlKey, "Current User", "alice")}, "alice"},
        {"OuterSpacesRemoved", {Str(kControlKey, "Current User", "  Mary Ann  ")}, "Mary Ann"},
        {"OnlyCode32Removed", {Str(kControlKey, "Current User", "\tbob\t")}, "\tbob\t"},
        {"ValueNameInOtherCase", {Str(kControlKey, "CURRENT USER", "carol")}, "carol"},
        {"ExpandableKeptUnexpanded", {Expand(kControlKey, "Current User", "%USERNAME%")}, "%USERNAME%"},
        {"IntegerAsDecimal", {Int(kControlKey, "Current User", -3)}, "-3"},
        {"BinaryIgnored", {Bin(kControlKey, "Current User", {'b', 'o', 'b', 0})}, ".Default"},
        {"ValueElsewhere", {Str(kLogonKey, "Current User", "dave")}, ".Default"},
    };
    return cases;
}

// Each case holds its name, the seed, the name asked for and the expected answer. UserProfiles
// counts by being present under the logon key, whatever its data: "", 0 and empty binary all
// enable the list. A match ignores case and answers in the list's spelling, so "zED" gives "Zed".
const std::vector<ProfileNameCase>& ProfileNameCases()
{
    // Copied into the static table on the first call; later calls build it again without using it.
    const Entry on = Str(kLogonKey, "UserProfiles", "1");
    static const std::vector<ProfileNameCase> cases = {
        {"ListedSameCase", ProfilesEnabled(on), "alice", "alice"},
        {"ListedOtherCase", ProfilesEnabled(on), "ALICE", "alice"},
        {"ListedOtherCaseUpperInList", ProfilesEnabled(on), "zED", "Zed"},
        {"ExpandableDirectory", ProfilesEnabled(on), "exp", "Exp"},
        {"Unlisted", ProfilesEnabled(on), "carol", ".Default"},
        {"NoImagePath", ProfilesEnabled(on), "NoDir", ".Default"},
        {"EmptyImagePath", ProfilesEnabled(on), "EmptyDir", ".Default"},
        {"BinaryImagePath", ProfilesEnabled(on), "RawDir", ".Default"},
        {"NameNotTrimmed", ProfilesEnabled(on), " alice", ".Default"},
        {"DefaultEnabled", ProfilesEnabled(on), ".Default", ".Default"},
        {"DefaultOtherCaseEnabled", ProfilesEnabled(on), ".DEFAULT", ".Default"},
        {"NoLogonKey", Profiles(), "alice", ".Default"},
        {"DefaultNoLogonKey", Profiles(), ".Default", ".Default"},
        {"LogonKeyWithoutUserProfiles", ProfilesEnabled(Int(kLogonKey, "MustBeValidated", 1)), "alice", ".Default"},
        {"UserProfilesElsewhere", ProfilesEnabled(Str(kControlKey, "UserProfiles", "1")), "alice", ".Default"},
        {"UserProfilesEmptyString", ProfilesEnabled(Str(kLogonKey, "UserProfiles", "")), "alice", "alice"},
        {"UserProfilesZero", ProfilesEnabled(Int(kLogonKey, "UserProfiles", 0)), "alice", "alice"},
        {"UserProfilesEmptyBinary", ProfilesEnabled(Bin(kLogonKey, "UserProfiles", {})), "alice", "alice"},
        {"UserProfilesExpandable", ProfilesEnabled(Expand(kLogonKey, "UserProfiles", "%X%")), "alice", "alice"},
        {"UserProfilesNameInOtherCase", ProfilesEnabled(Str(kLogonKey, "userprofiles", "1")), "alice", "alice"},
        {"NoProfileList", {on}, "alice", ".Default"},
    };
    return cases;
}

// After the seed come the expected names and then the same names as "name=directory". ".Default"
// is added at the end even when the list has a subkey of that name, so the last case expects it
// twice, first with the subkey's directory and then with "#".
const std::vector<ProfileListCase>& ProfileListCases()
{
    static const std::vector<ProfileListCase> cases = {
        {"NoProfileListKey", {}, {".Default"}, {".Default=#"}},
        {"EmptyProfileList", {Key(kProfileListKey)}, {".Default"}, {".Default=#"}},
        {"Profiles",
         Profiles(),
         {"alice", "Exp", "Zed", ".Default"},
         {"alice=C:\\Windows\\Profiles\\alice", "Exp=%windir%\\Profiles\\Exp", "Zed=C:\\Z", ".Default=#"}},
        {"DefaultSubkeyKeptAndDefaultLast",
         {Str(Profile(".Default"), kImagePath, "C:\\Windows")},
         {".Default", ".Default"},
         {".Default=C:\\Windows", ".Default=#"}},
    };
    return cases;
}

// After the seed come the path, the value name and the expected text. A missing key, a missing
// value and binary data all read as "", the same as a stored empty string. The bytes '1', 0 would
// read as "1" if the kind were ignored.
const std::vector<ReadCase>& ReadCases()
{
    const std::string key = std::string(kScratchKey) + "\\Values";
    static const std::vector<ReadCase> cases = {
        {"String", {Str(key, "Name", "hello")}, key, "Name", "hello"},
        {"EmptyString", {Str(key, "Name", "")}, key, "Name", ""},
        {"LongString", {Str(key, "Name", std::string(5000, 'x'))}, key, "Name", std::string(5000, 'x')},
        {"ExpandableUnexpanded", {Expand(key, "Name", "%SystemRoot%\\x")}, key, "Name", "%SystemRoot%\\x"},
        {"IntegerOne", {Int(key, "Name", 1)}, key, "Name", "1"},
        {"IntegerNegative", {Int(key, "Name", -42)}, key, "Name", "-42"},
        {"IntegerMin", {Int(key, "Name", INT32_MIN)}, key, "Name", "-2147483648"},
        {"IntegerMax", {Int(key, "Name", INT32_MAX)}, key, "Name", "2147483647"},
        {"BinaryLikeText", {Bin(key, "Name", {'1', 0})}, key, "Name", ""},
        {"EmptyBinary", {Bin(key, "Name", {})}, key, "Name", ""},
        {"MissingValue", {Str(key, "Other", "x")}, key, "Name", ""},
        {"MissingKey", {}, key, "Name", ""},
        {"ValueInSubkeyOnly", {Str(key + "\\Sub", "Name", "x")}, key, "Name", ""},
        {"ValueNameInOtherCase", {Str(key, "Name", "x")}, key, "NAME", "x"},
        {"PathInOtherCase", {Str(key, "Name", "x")}, "SOFTWARE\\vardexidentitytest\\VALUES", "Name", "x"},
        {"DefaultValue", {Str(key, "", "unnamed")}, key, "", "unnamed"},
    };
    return cases;
}

// After the seed come the text to write, the kind as a number and what Describe gives afterwards.
// Kinds 0, 4, 7 and -1 must write nothing: without a seed the value stays "absent", and over
// oldNumber it stays "integer:5".
const std::vector<WriteCase>& WriteCases()
{
    // Both old values sit at the very path and name being written, so that a write has to replace
    // the kind as well as the data.
    const Entry oldText = Str(kWritePath, kWriteName, "old");
    const Entry oldNumber = Int(kWritePath, kWriteName, 5);
    static const std::vector<WriteCase> cases = {
        {"String", {}, "abc", store::kRegString, "string:abc"},
        {"EmptyString", {}, "", store::kRegString, "string:"},
        {"Expandable", {}, "%TEMP%\\x", store::kRegExpandString, "expand:%TEMP%\\x"},
        {"IntegerOne", {}, "1", store::kRegInteger, "integer:1"},
        {"IntegerZero", {}, "0", store::kRegInteger, "integer:0"},
        {"IntegerNegative", {}, "-7", store::kRegInteger, "integer:-7"},
        {"IntegerMin", {}, "-2147483648", store::kRegInteger, "integer:-2147483648"},
        {"IntegerOverString", {oldText}, "9", store::kRegInteger, "integer:9"},
        {"StringOverInteger", {oldNumber}, "x", store::kRegString, "string:x"},
        {"ExpandableOverString", {oldText}, "%x%", store::kRegExpandString, "expand:%x%"},
        {"NameInOtherCaseOverwrites", {Str(kWritePath, "SETTING", "old")}, "new", store::kRegString, "string:new"},
        {"KindZero", {}, "abc", 0, "absent"},
        {"KindFour", {}, "1", 4, "absent"},
        {"KindSeven", {}, "abc", 7, "absent"},
        {"KindNegative", {}, "abc", -1, "absent"},
        {"OtherKindKeepsValue", {oldNumber}, "abc", 4, "integer:5"},
    };
    return cases;
}

// Each case holds a single entry, then the expected kind, text and number. The four-byte binary
// value is as long as a 32-bit integer, so a kind judged by size would fail it; its expected
// number is 0.
const std::vector<KindCase>& KindCases()
{
    using platform::ValueKind;
    // A subkey of its own, apart from the "Values" key of the read cases.
    const std::string key = std::string(kScratchKey) + "\\Kinds";
    static const std::vector<KindCase> cases = {
        {"String", Str(key, "V", "abc"), ValueKind::String, "abc", 0},
        {"ExpandableString", Expand(key, "V", "%X%"), ValueKind::ExpandString, "%X%", 0},
        {"Integer", Int(key, "V", -5), ValueKind::Integer, "", -5},
        {"BinaryOfFourBytes", Bin(key, "V", {'4', '2', 0, 0}), ValueKind::Binary, "", 0},
        {"EmptyBinary", Bin(key, "V", {}), ValueKind::Binary, "", 0},
    };
    return cases;
}

}  // namespace identity_cases
