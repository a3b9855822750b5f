// The settings service's rules and writes, over an in-memory file system: who may change which
// key of which section and clear which log, the diff of a wanted file against the current one,
// and requests applied all or nothing; Windows' boot options read and set through bcdedit.
#include "service/settings_rules.h"
#include "service/boot_options.h"
#include "service/settings_service.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "store/line_codec.h"
#include "store/password_store.h"
#include "store/settings_file.h"
#include "tests/support/memory_files.h"
#include "tests/support/scrambled_text.h"

namespace {

using service::Peer;
using Lines = std::vector<std::string>;
using test_support::Scrambled;

// The three fields are the user name, the profile and whether the user is a member of
// Administrators. These first peers have a profile equal to their name; the account peers further
// down carry a SID there, and the rules treat the two kinds differently while "Admin" is empty.
const Peer kAlice{"alice", "alice", false};
const Peer kBob{"bob", "bob", false};
const Peer kCarol{"carol", "carol", false};  // named in "Admin" below
const Peer kDave{"dave", "dave", true};      // a member of Administrators
const std::string kDir = "C:\\ProgramData\\Vardex\\";
// Built from kDir, so it must stay below it: constants of one source file are initialised in the
// order they are written.
const std::string kFile = kDir + "Vardex.dat";
// As a key's value this opens a list: the following lines are the list's text until a line holding
// kEnd. A list written without its kEnd would take in the keys after it.
const std::string kList = "\x03";
const std::string kEnd = "\x04";
// The iteration count for password hashing, kept tiny so that the tests run fast. The fixture
// gives it to the service, and the tests use it for the hashes they make themselves.
constexpr unsigned kFast = 3;

// The lines of a settings file, with "carol" last and without a "TimeOut". Tests address these
// lines by index: 3 is "[alice]", 5 her "LockPwd", 6 her "TimeOut", 9 the text in her list, 10 the
// list's end and 12 "[bob]". A line added or moved here shifts those indexes without any compile
// error.
Lines WithAdmin(const std::string& admin)
{
    return {"[]",
            "HotKey=192",
            "Admin=" + admin,
            "[alice]",
            "ProfileName=alice",
            "LockPwd=a",
            "TimeOut=30",
            "LogFile=1",
            "Text=" + kList,
            "alice's text",
            kEnd,
            "TimeLimit=0",
            "[bob]",
            "ProfileName=bob",
            "LockPwd=b",
            "TimeOut=60",
            "TimeLimit=1",
            "LeftTimeBound=0.25",
            "[carol]",
            "LockPwd=c"};
}

// The file with one key's line replaced, or added at the end of its section.
Lines With(Lines lines, const std::string& section, const std::string& key, const std::string& value)
{
    // True while the scan is inside the wanted section. Headers are compared exactly, so "ALICE"
    // would not find "[alice]" but append a section of its own.
    bool in = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line starting with "[" counts as a header even inside a list, as this helper does not
        // follow lists. Keep such text out of lines that are passed through here afterwards.
        if (!lines[i].empty() && lines[i][0] == '[') {
            if (in) {
                // The next header ends the wanted section without the key having been found, so
                // the new line goes in just before that header. Adding "PowerMode" to "bob" puts
                // it after "LeftTimeBound=0.25" and ahead of "[carol]".
                lines.insert(lines.begin() + static_cast<long>(i), key + "=" + value);
                return lines;
            }
            in = lines[i] == "[" + section + "]";
        } else if (in && lines[i].rfind(key + "=", 0) == 0) {
            // Only the one line is replaced, so the indexes of all lines stay as they were. For a
            // key that holds a list, the list's text and end line would be left behind.
            lines[i] = key + "=" + value;
            return lines;
        }
    }
    // Here the section is either the last one, with the key going at the very end, or absent, in
    // which case its header is written first. Asking for "dave" therefore appends "[dave]" and
    // then the key.
    if (!in)
        lines.push_back("[" + section + "]");
    lines.push_back(key + "=" + value);
    return lines;
}

// Reads one key through the real store from a throwaway file system, so a test checks what a later
// reader would get and not the raw text. The result of ReadString is ignored: a key that is not
// there gives "", the same as an empty one.
std::string Read(const std::string& content, const std::string& section, const std::string& key)
{
    test_support::MemoryFiles files;
    files.Put(kFile, content);
    store::SettingsFile store(kFile, store::Scrambling::Scrambled, files);
    std::string value;
    store.ReadString(section, key, value);
    return value;
}

// Turns changes into names such as "[bob] LockPwd", or "[] Admin" for a global key. The order is
// kept, so comparing with a list of names checks the order of the diff as well.
std::vector<std::string> Names(const std::vector<service::KeyChange>& changes)
{
    std::vector<std::string> names;
    for (const auto& change : changes)
        names.push_back(service::ChangeName(change));
    return names;
}

// ---- Who may change what

struct ChangeCase {
    // The text pointers are borrowed. They point to literals or into the SID constants of this
    // source file, both of which outlive the tables; a c_str() of a temporary string would not.
    const char* admin;
    // The profile the name in "Admin" resolves to. It is separate from the name since several
    // users can share one profile: with "carol" mapped to ".Default", eve's own section is also
    // the administrator's, and only its password is closed to her.
    const char* adminProfile;
    Peer peer;
    const char* section;
    const char* key;
    bool allowed;
};

// Each row is one call of MayChange, which needs no file. Rows come in pairs that differ in one
// thing, such as the same key asked for by another peer, so a broken rule shows up as the few rows
// that depend on it.
TEST(SettingsRules, WhoMayChangeWhichKey)
{
    const ChangeCase cases[] = {
        // A user's own options and password.
        {"carol", "carol", kAlice, "alice", "TimeOut", true},
        {"carol", "carol", kAlice, "alice", "LockPwd", true},
        {"carol", "carol", kAlice, "ALICE", "text", true},
        {"carol", "carol", kAlice, "alice", "ProfileName", true},
        {"carol", "carol", kAlice, "alice", "LogFile", true},
        // Not the own working hours, nor keys the own profile does not have.
        {"carol", "carol", kAlice, "alice", "LeftTimeBound", false},
        {"carol", "carol", kAlice, "alice", "RightTimeBound", false},
        {"carol", "carol", kAlice, "alice", "TimeLimit", false},
        {"carol", "carol", kAlice, "alice", "WeekHours", false},
        {"carol", "carol", kAlice, "alice", "DailyAllowance", false},
        {"carol", "carol", kAlice, "alice", "HotKey", false},
        // Not another profile, nor the global keys.
        {"carol", "carol", kAlice, "bob", "TimeOut", false},
        {"carol", "carol", kAlice, "bob", "LockPwd", false},
        {"carol", "carol", kAlice, "carol", "LockPwd", false},
        {"carol", "carol", kAlice, "", "HotKey", false},
        {"carol", "carol", kAlice, "", "Admin", false},
        {"carol", "carol", kAlice, "Options", "BootKeys", false},
        // The administrator named in "Admin", in any case of letters.
        {"carol", "carol", kCarol, "bob", "LockPwd", true},
        {"carol", "carol", kCarol, "alice", "TimeLimit", true},
        {"carol", "carol", kCarol, "alice", "WeekHours", true},
        {"carol", "carol", kCarol, "", "Admin", true},
        {"CAROL", "carol", kCarol, "", "HotKey", true},
        // A member of Administrators.
        {"carol", "carol", kDave, "", "Admin", true},
        {"carol", "carol", kDave, "bob", "LeftTimeBound", true},
        {"carol", "carol", kDave, "bob", "DailyAllowance", true},
        // Anybody while "Admin" is empty.
        {"", "", kAlice, "", "Admin", true},
        {"", "", kAlice, "bob", "LockPwd", true},
        {"", "", kAlice, "alice", "TimeLimit", true},
        // Where users share the administrator's profile, its password stays the administrator's.
        {"carol", ".Default", Peer{"eve", ".Default", false}, ".Default", "LockPwd", false},
        {"carol", ".Default", Peer{"eve", ".Default", false}, ".Default", "TimeOut", true},
        {"carol", ".Default", kCarol, ".Default", "LockPwd", true},
        {"", "", Peer{"eve", ".Default", false}, ".Default", "LockPwd", true},
        // A user whose profile is another's name does not become that one.
        {"carol", "carol", Peer{"eve", "alice", false}, "bob", "TimeOut", false},
    };
    for (const ChangeCase& c : cases) {
        // The message repeats the peer, the "Admin" value, the section and the key, since a
        // failure inside the loop would otherwise not tell which row it came from.
        EXPECT_EQ(c.allowed, service::MayChange(c.peer, c.admin, c.adminProfile, c.section, c.key))
            << c.peer.userName << " (Admin \"" << c.admin << "\") [" << c.section << "] " << c.key;
    }
}

// A log is named by the profile it belongs to, without the ".log" ending, so the rule compares it
// with the peer's profile.
struct ClearCase {
    const char* admin;
    Peer peer;
    const char* log;
    bool allowed;
};

// Alice may clear her own log in any case of letters but neither bob's nor that of ".Default",
// which is not her profile. With "Admin" empty she may clear bob's too, as peers known by name all
// count as administrator then.
TEST(SettingsRules, WhoMayClearWhichLog)
{
    // clang-format off
    const ClearCase cases[] = {
        {"carol", kAlice, "alice", true},  {"carol", kAlice, "Alice", true}, {"carol", kAlice, "bob", false},
        {"carol", kAlice, ".Default", false}, {"carol", kCarol, "bob", true},  {"carol", kDave, "alice", true},
        {"", kAlice, "bob", true},
    };
    // clang-format on
    for (const ClearCase& c : cases) {
        EXPECT_EQ(c.allowed, service::MayClearLog(c.peer, c.admin, c.log))
            << c.peer.userName << " (Admin \"" << c.admin << "\") clears " << c.log;
    }
}

// A profile name becomes a file name in the data directory, with ".log" added. Separators, a
// colon, dots alone or a line break would make it name something other than one file in that
// directory, while a leading dot as in ".Default" or an inner space is fine.
TEST(SettingsRules, OnlyPlainProfileNamesNameALog)
{
    for (const char* name : {"alice", ".Default", "Anne Marie"})
        EXPECT_TRUE(service::IsPlainProfileName(name)) << name;
    for (const char* name : {"", ".", "..", "..\\Vardex", "a/b", "C:x", "a\nb", "nul?"})
        EXPECT_FALSE(service::IsPlainProfileName(name)) << name;
}

// ---- The diff

TEST(SettingsDiff, TheSameFileChangesNothing)
{
    const std::string file = Scrambled(WithAdmin("carol"));
    EXPECT_TRUE(service::ChangedKeys(file, file).empty());
}

// Covers the ways a key can differ: a new value, a key new to its section, a list where the file
// has nothing, and a whole new section. The expected names follow the order of the wanted file.
TEST(SettingsDiff, NamesEachChangedNewAndRetypedKey)
{
    const Lines current = WithAdmin("carol");
    Lines wanted = With(current, "alice", "TimeOut", "45");
    wanted = With(wanted, "bob", "LockPwd", "x");
    wanted = With(wanted, "bob", "PowerMode", "2");
    // TimeOut of carol's section as a list where the file has none.
    wanted = With(wanted, "carol", "TimeOut", kList);
    // The With call above left "TimeOut=" with the list mark as the last line, because "carol" is
    // the last section. The text and end line can therefore simply be appended; this must happen
    // before "[dave]" is added.
    wanted.insert(wanted.end(), {"15", kEnd});
    wanted = With(wanted, "dave", "TimeOut", "15");
    const auto changes = service::ChangedKeys(Scrambled(current), Scrambled(wanted));
    EXPECT_EQ((Lines{"[alice] TimeOut", "[bob] LockPwd", "[bob] PowerMode", "[carol] TimeOut", "[dave] TimeOut"}),
              Names(changes));
}

TEST(SettingsDiff, ListsCompareByTheirLinesAndKeysOnlyTheFileHasAreNoChange)
{
    const Lines current = WithAdmin("carol");
    Lines wanted = current;
    // Index 5 is alice's "LockPwd=a". The diff walks the keys of the wanted file, so a key that
    // only the current file has is never reported.
    wanted.erase(wanted.begin() + 5);  // "LockPwd=a" left out: not a removal
    EXPECT_TRUE(service::ChangedKeys(Scrambled(current), Scrambled(wanted)).empty());

    // Lines in a list that look like a header and a key are the list's text.
    Lines edited = current;
    // Index 10 is the list's end line, so the two lines land inside alice's "Text". If the diff
    // took them for a header and a key, it would report "[bob] LockPwd" instead of the one changed
    // list.
    edited.insert(edited.begin() + 10, {"[bob]", "LockPwd=mine"});
    const auto changes = service::ChangedKeys(Scrambled(current), Scrambled(edited));
    ASSERT_EQ((Lines{"[alice] Text"}), Names(changes));
    // A change of a list carries the whole new list and not just the added lines, the unchanged
    // first line included.
    EXPECT_EQ((Lines{"alice's text", "[bob]", "LockPwd=mine"}), changes[0].lines);
}

TEST(SettingsDiff, AnEmptyValueWhereTheFileHasNoneIsNoChange)
{
    const Lines current = WithAdmin("carol");
    Lines wanted = With(With(current, "carol", "TimeOut", ""), "dave", "LockPwd", "");
    // The lines so far end with "[dave]" and an empty "LockPwd", so this empty list also belongs
    // to "dave". It checks that a list without lines counts as empty just as a plain key without a
    // value does.
    wanted.insert(wanted.end(), {"Text=" + kList, kEnd});
    EXPECT_TRUE(service::ChangedKeys(Scrambled(current), Scrambled(wanted)).empty());
    // Emptying a value that is there is a change.
    EXPECT_EQ((Lines{"[bob] LockPwd"}),
              Names(service::ChangedKeys(Scrambled(current), Scrambled(With(current, "bob", "LockPwd", "")))));
}

// Eve's section is the administrator's too, so the password there is refused even when it is only
// being emptied, while another key of the same section goes through. Both saves need the mapping
// function, for it is what ties "carol" to ".Default".
TEST(SettingsSave, UsersSharingTheAdministratorsProfileMayNotChangeItsPassword)
{
    // Every user maps to ".Default", the administrator carol too.
    const auto shared = [](const std::string&) { return std::string(".Default"); };
    const Peer eve{"eve", ".Default", false};
    const Lines current = {"[]", "Admin=carol", "[.Default]", "LockPwd=c", "TimeOut=15"};
    EXPECT_EQ((Lines{"[.Default] LockPwd"}),
              service::PlanSave(eve, Scrambled(current), Scrambled(With(current, ".Default", "LockPwd", "")), shared)
                  .refused);
    const service::SavePlan options =
        service::PlanSave(eve, Scrambled(current), Scrambled(With(current, ".Default", "TimeOut", "60")), shared);
    // An assertion and not an expectation, since a plan with refusals has no content to read from.
    ASSERT_TRUE(options.refused.empty());
    EXPECT_EQ("60", Read(options.content, ".Default", "TimeOut"));
}

TEST(SettingsDiff, SectionAndKeyNamesFoldAsTheStoreReadsThem)
{
    Lines current = WithAdmin("carol");
    Lines wanted = current;
    // Indexes 3 and 6 are "[alice]" and "TimeOut=30". Only the case of the names changes, so a
    // diff that compared names exactly would report a new section full of new keys.
    wanted[3] = "[ALICE]";
    wanted[6] = "timeout=30";
    EXPECT_TRUE(service::ChangedKeys(Scrambled(current), Scrambled(wanted)).empty());
}

// ---- Saves

TEST(SettingsSave, AnyRefusedChangeRefusesTheWholeSaveAndNamesIt)
{
    const std::string current = Scrambled(WithAdmin("carol"));
    // One change alice may make and one she may not. The plan lists only the refused one, and its
    // content stays empty, so her own "TimeOut" is not applied by itself.
    const Lines wanted = With(With(WithAdmin("carol"), "alice", "TimeOut", "45"), "bob", "LockPwd", "x");
    const service::SavePlan plan = service::PlanSave(kAlice, current, Scrambled(wanted), {});
    EXPECT_EQ((Lines{"[bob] LockPwd"}), plan.refused);
    EXPECT_TRUE(plan.content.empty());
}

TEST(SettingsSave, AllowedChangesAreAppliedToTheCurrentFile)
{
    // Keys the wanted file leaves out stay as the file has them.
    const Lines loaded = WithAdmin("carol");
    // The file has moved on since alice loaded it: bob's password is now "new" while her copy
    // still says "b".
    const std::string current = Scrambled(With(loaded, "bob", "LockPwd", "new"));
    Lines wanted = With(loaded, "alice", "TimeOut", "45");
    wanted[9] = "other text";
    // Drops everything from "[bob]" on, index 12. Had the old "LockPwd=b" stayed in, it would
    // differ from "new" and count as alice changing bob's password, which is refused.
    wanted.erase(wanted.begin() + 12, wanted.end());
    const service::SavePlan plan = service::PlanSave(kAlice, current, Scrambled(wanted), {});
    ASSERT_TRUE(plan.refused.empty());
    EXPECT_EQ("45", Read(plan.content, "alice", "TimeOut"));
    EXPECT_EQ("new", Read(plan.content, "bob", "LockPwd"));
    EXPECT_EQ("carol", Read(plan.content, "", "Admin"));
    test_support::MemoryFiles files;
    files.Put(kFile, plan.content);
    Lines text;
    store::SettingsFile(kFile, store::Scrambling::Scrambled, files).ReadStrings("alice", "Text", text);
    EXPECT_EQ((Lines{"other text"}), text);
}

TEST(SettingsSave, TheAdministratorIsTheCurrentFilesNotTheWantedOnes)
{
    const std::string current = Scrambled(WithAdmin("carol"));
    for (const char* admin : {"", "alice"}) {
        // Both values would help alice if the wanted file were asked who the administrator is: an
        // empty "Admin" opens everything to peers known by name, and "alice" makes her the
        // administrator. The refusals show that "carol" from the current file decides.
        const Lines wanted = With(With(WithAdmin(admin), "bob", "TimeLimit", "0"), "alice", "TimeOut", "15");
        // The own TimeOut alone would be allowed.
        EXPECT_EQ((Lines{"[] Admin", "[bob] TimeLimit"}),
                  service::PlanSave(kAlice, current, Scrambled(wanted), {}).refused)
            << admin;
    }
    // While "Admin" is empty, a user may name themselves.
    const service::SavePlan plan =
        service::PlanSave(kAlice, Scrambled(WithAdmin("")), Scrambled(WithAdmin("alice")), {});
    ASSERT_TRUE(plan.refused.empty());
    EXPECT_EQ("alice", Read(plan.content, "", "Admin"));
}

TEST(SettingsSave, ASecondSectionOfTheSameNameSmugglesNothing)
{
    const Lines current = WithAdmin("carol");
    Lines wanted = current;
    // "[BOB]" folds to the same name as the "[bob]" already there. Alice may not change bob's
    // keys, so the empty refusal list means the second section was not seen as a change, and the
    // reads below show that its values did not get into the content either.
    wanted.insert(wanted.end(), {"[BOB]", "LockPwd=mine", "TimeLimit=0"});
    const service::SavePlan plan = service::PlanSave(kAlice, Scrambled(current), Scrambled(wanted), {});
    ASSERT_TRUE(plan.refused.empty());
    EXPECT_EQ("b", Read(plan.content, "bob", "LockPwd"));
    EXPECT_EQ("1", Read(plan.content, "bob", "TimeLimit"));
}

// ---- Requests

struct ServiceFixture : ::testing::Test {
    test_support::MemoryFiles files;
    service::SettingsServiceEnvironment env;

    ServiceFixture()
    {
        env.dataDirectory = kDir;
        // The service has to reach the same storage as the member does: tests call Put and
        // FailCopies after this constructor has run and expect the service to see the effect.
        env.files = files;
        env.passwordIterations = kFast;
        // A user's profile is the user's name here, so "Admin=carol" resolves to the profile
        // "carol".
        env.profileOf = [](const std::string& user) { return user; };
        files.Put(kFile, Scrambled(WithAdmin("carol")));
    }

    // Sends one request through the service and gives back the answer as it is after formatting
    // and parsing. The environment is read at each call, so a test may replace its functions
    // first. A request or answer that does not survive the wire format fails the test here,
    // whatever the test itself is about.
    service::Answer Handle(const Peer& peer, service::RequestKind kind, const std::string& argument,
                           const std::string& body)
    {
        service::Request request{kind, argument, body};
        // Through the wire format, as the pipe carries it.
        service::Request parsed;
        EXPECT_TRUE(service::ParseRequest(service::FormatRequest(request), parsed));
        const service::Answer answer = service::HandleSettingsRequest(peer, parsed, env);
        service::Answer read;
        EXPECT_TRUE(service::ParseAnswer(service::FormatAnswer(answer), read));
        EXPECT_EQ(answer.refused, read.refused);
        return read;
    }
};

TEST_F(ServiceFixture, ARefusedSaveLeavesTheFileAsItWas)
{
    const std::string before = files.Content(kFile);
    // Alice's own "TimeOut" is allowed and the emptied "Admin" is not, so an unchanged file proves
    // that the allowed half was not written.
    const Lines wanted = With(With(WithAdmin("carol"), "alice", "TimeOut", "45"), "", "Admin", "");
    const service::Answer answer = Handle(kAlice, service::RequestKind::Save, "", Scrambled(wanted));
    EXPECT_EQ(service::Answer::Kind::Refused, answer.kind);
    EXPECT_EQ((Lines{"[] Admin"}), answer.refused);
    EXPECT_EQ(before, files.Content(kFile));
    // The settings file is the only path, so the refused save left no temporary file or second
    // copy behind.
    EXPECT_EQ((Lines{kFile}), files.Paths());
}

// The hashes go with an export only to the administrator ("Admin" is carol here, dave a member
// of Administrators); everyone else, and every plain READ, gets the stand-ins.
TEST_F(ServiceFixture, AReadWithHashesGivesThemToTheAdministratorAlone)
{
    const struct {
        Peer peer;
        const char* argument;
        bool hashes;
    } cases[] = {
        {kCarol, service::kReadWithHashes, true},
        {kDave, service::kReadWithHashes, true},
        {kAlice, service::kReadWithHashes, false},
        {kCarol, "", false},
        {kDave, "all", false},
    };
    for (const auto& c : cases) {
        const service::Answer answer = Handle(c.peer, service::RequestKind::Read, c.argument, "");
        ASSERT_EQ(service::Answer::Kind::Done, answer.kind);
        EXPECT_EQ(c.hashes ? "a" : service::kHiddenPassword, Read(answer.body, "alice", "LockPwd"))
            << c.peer.userName << " " << c.argument;
    }
}

// A status request is answered for the session the peer's end was opened in, never another.
TEST_F(ServiceFixture, AStatusIsThePeersOwnSessions)
{
    // Knows session 2 alone and reports it as locked. For another session it returns false, which
    // the service answers with an empty body.
    env.sessionState = [](unsigned long session, service::ClientReport& report) {
        if (session != 2)
            return false;
        report.locked = true;
        return true;
    };
    // A copy, as the shared constant has no session set; the last check below uses the constant
    // itself for that case.
    Peer inSession = kAlice;
    inSession.session = 2;
    service::ClientReport report;
    const service::Answer answer = Handle(inSession, service::RequestKind::Status, "", "");
    ASSERT_TRUE(service::ParseReport(answer.body, report)) << answer.body;
    EXPECT_TRUE(report.locked);
    inSession.session = 3;
    EXPECT_EQ("", Handle(inSession, service::RequestKind::Status, "", "").body);
    EXPECT_EQ("", Handle(kAlice, service::RequestKind::Status, "", "").body) << "a session Windows did not tell";
}

TEST_F(ServiceFixture, AnAllowedSaveIsWrittenWhole)
{
    const Lines wanted = With(WithAdmin("carol"), "bob", "TimeLimit", "0");
    EXPECT_EQ(service::Answer::Kind::Done, Handle(kCarol, service::RequestKind::Save, "", Scrambled(wanted)).kind);
    EXPECT_EQ("0", Read(files.Content(kFile), "bob", "TimeLimit"));
    EXPECT_EQ((Lines{kFile}), files.Paths());
}

TEST_F(ServiceFixture, AFailedWriteFailsTheSaveAndKeepsTheFile)
{
    const std::string before = files.Content(kFile);
    // Making copies fail is enough to fail the save, so the new content reaches the settings file
    // by way of a copy. The old content must survive, and what was written on the way must be
    // gone.
    files.FailCopies();
    const Lines wanted = With(WithAdmin("carol"), "alice", "TimeOut", "45");
    const service::Answer answer = Handle(kAlice, service::RequestKind::Save, "", Scrambled(wanted));
    EXPECT_EQ(service::Answer::Kind::Failed, answer.kind);
    EXPECT_FALSE(answer.error.empty());
    EXPECT_EQ(before, files.Content(kFile));
    EXPECT_EQ((Lines{kFile}), files.Paths());
}

TEST_F(ServiceFixture, ALogLineGoesToTheSendersOwnLogOnly)
{
    // The argument asks for bob's log on purpose. The service takes the log's name from the peer,
    // so the line ends up in "alice.log" and no "bob.log" appears.
    EXPECT_EQ(service::Answer::Kind::Done,
              Handle(kAlice, service::RequestKind::AppendLog, "bob", "17/12/2026 01:00:00 Access Denied\r\n").kind);
    EXPECT_EQ("17/12/2026 01:00:00 Access Denied\r\n", files.Content(kDir + "alice.log"));
    EXPECT_FALSE(files.Exists(kDir + "bob.log"));
    // One line per request: no forged second line, no unended one.
    for (const char* body : {"a\r\nb\r\n", "a", "a\nb\r\n", ""}) {
        // The bodies are two lines, a line without an end, a bare line feed in the middle and
        // nothing at all. A line has to end in a carriage return and line feed and hold no other
        // break.
        EXPECT_EQ(service::Answer::Kind::Refused, Handle(kAlice, service::RequestKind::AppendLog, "", body).kind);
    }
    EXPECT_EQ("17/12/2026 01:00:00 Access Denied\r\n", files.Content(kDir + "alice.log"));
}

TEST_F(ServiceFixture, ALogIsClearedByItsUserOrTheAdministrator)
{
    for (const char* who : {"alice", "bob"})
        files.Put(kDir + who + ".log", "line\r\n");
    files.Put(kDir + "Vardex.log", "x");
    EXPECT_EQ(service::Answer::Kind::Refused, Handle(kAlice, service::RequestKind::ClearLog, "bob", "").kind);
    // Carol may clear another user's log, so the refusal comes from the name alone: being the
    // administrator does not get a path through.
    EXPECT_EQ(service::Answer::Kind::Refused, Handle(kCarol, service::RequestKind::ClearLog, "..\\Vardex", "").kind);
    EXPECT_TRUE(files.Exists(kDir + "bob.log"));
    EXPECT_EQ(service::Answer::Kind::Done, Handle(kAlice, service::RequestKind::ClearLog, "alice", "").kind);
    EXPECT_FALSE(files.Exists(kDir + "alice.log"));
    EXPECT_EQ(service::Answer::Kind::Done, Handle(kCarol, service::RequestKind::ClearLog, "bob", "").kind);
    EXPECT_FALSE(files.Exists(kDir + "bob.log"));
    EXPECT_TRUE(files.Exists(kDir + "Vardex.log"));
}

// ---- The file as vardex.exe is given it

TEST_F(ServiceFixture, ReadGivesTheFileWithEveryPasswordHidden)
{
    const std::string hash = store::HashPassword("c", kFast);
    // Gives the three kinds of password at once: alice keeps the plain "a", carol gets a hash and
    // bob an empty value.
    files.Put(kFile, Scrambled(With(With(WithAdmin("carol"), "carol", "LockPwd", hash), "bob", "LockPwd", "")));
    const service::Answer answer = Handle(kAlice, service::RequestKind::Read, "", "");
    ASSERT_EQ(service::Answer::Kind::Done, answer.kind);
    // A password set reads as the stand-in, whatever its form; none stays none; the rest is the file.
    const struct {
        const char* section;
        const char* key;
        std::string value;
    } expected[] = {
        {"alice", "LockPwd", service::kHiddenPassword},
        {"carol", "LockPwd", service::kHiddenPassword},
        {"bob", "LockPwd", ""},
        {"alice", "TimeOut", "30"},
        {"", "Admin", "carol"},
        {"bob", "LeftTimeBound", "0.25"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(e.value, Read(answer.body, e.section, e.key)) << e.section << " " << e.key;
    // The hash is longer than 20 characters, which this relies on: substr throws beyond the end,
    // and an empty rest would be found in any body. The next check looks for alice's password line
    // in its scrambled form.
    EXPECT_EQ(std::string::npos, answer.body.find(hash.substr(20)));
    EXPECT_EQ(std::string::npos, answer.body.find(Scrambled({"LockPwd=a"})));
}

// A save of the file as it was read: the stand-ins change nothing, whoever saves; a real new
// value still changes the password, under the same rules as before.
TEST_F(ServiceFixture, ASaveOfWhatWasReadKeepsEveryPassword)
{
    const std::string before = files.Content(kFile);
    // "HotKey" is set to the 192 it already has. Alice may not change global keys, so the save
    // passes only because an equal value is no change.
    const Lines edited = With(With(WithAdmin("carol"), "alice", "TimeOut", "45"), "", "HotKey", "192");
    std::string wanted = service::WithoutPasswords(Scrambled(edited));
    EXPECT_EQ(service::Answer::Kind::Done, Handle(kAlice, service::RequestKind::Save, "", wanted).kind);
    for (const char* who : {"alice", "bob", "carol"})
        EXPECT_EQ(Read(before, who, "LockPwd"), Read(files.Content(kFile), who, "LockPwd")) << who;
    EXPECT_EQ("45", Read(files.Content(kFile), "alice", "TimeOut"));
    // Read and saved back untouched by a user who may change none of the passwords.
    const std::string read = Handle(kBob, service::RequestKind::Read, "", "").body;
    EXPECT_EQ(service::Answer::Kind::Done, Handle(kBob, service::RequestKind::Save, "", read).kind);
    EXPECT_EQ("c", Read(files.Content(kFile), "carol", "LockPwd"));

    const std::string hash = store::HashPassword("new", kFast);
    const Lines changed = With(WithAdmin("carol"), "alice", "LockPwd", hash);
    wanted = Scrambled(With(changed, "carol", "LockPwd", service::kHiddenPassword));
    EXPECT_EQ(service::Answer::Kind::Done, Handle(kAlice, service::RequestKind::Save, "", wanted).kind);
    EXPECT_EQ(hash, Read(files.Content(kFile), "alice", "LockPwd"));
    EXPECT_EQ("c", Read(files.Content(kFile), "carol", "LockPwd"));
    // The stand-in is no value of its own: a hand-made file holding it where no password was
    // set stores nothing.
    wanted = Scrambled(With(WithAdmin("carol"), "dave", "LockPwd", service::kHiddenPassword));
    EXPECT_EQ(service::Answer::Kind::Done, Handle(kDave, service::RequestKind::Save, "", wanted).kind);
    EXPECT_EQ("", Read(files.Content(kFile), "dave", "LockPwd"));
}

// ---- Accounts known by SID

const std::string kSidAlice = "S-1-5-21-0-0-0-1001";
const std::string kSidCarol = "S-1-5-21-0-0-0-1003";
// For these accounts the profile is the SID and not the name, so the section and the log are found
// by SID. The SIDs must be defined above the peers that use them.
const Peer kAccountAlice{"alice", kSidAlice, false};
const Peer kAccountCarol{"carol", kSidCarol, false};
const Peer kAccountDave{"dave", "S-1-5-21-0-0-0-1004", true};

// The same function as for peers known by name, with a stricter rule for an empty "Admin". In the
// last row "Admin" says "alice" but resolves to carol's SID, and alice is turned down: the
// resolved profile decides, not the matching name.
TEST(SettingsRules, AccountsByTheirSidAndTheAdministratorsRule)
{
    const std::string kGlobal;
    const ChangeCase cases[] = {
        // "Admin" empty: members of Administrators only, no longer everybody.
        {"", "", kAccountAlice, "", "Admin", false},
        {"", "", kAccountAlice, "S-1-5-21-0-0-0-1002", "LockPwd", false},
        {"", "", kAccountAlice, kSidAlice.c_str(), "TimeLimit", false},
        {"", "", kAccountDave, "", "Admin", true},
        // The own section by SID, with its "Name", never the hours nor ".Default".
        {"", "", kAccountAlice, kSidAlice.c_str(), "LockPwd", true},
        {"", "", kAccountAlice, kSidAlice.c_str(), "Name", true},
        {"", "", kAccountAlice, ".Default", "LockPwd", false},
        {"", "", kAccountAlice, ".Default", "TimeOut", false},
        // "Admin" by SID, and an old name resolved to the SID.
        {kSidCarol.c_str(), kSidCarol.c_str(), kAccountCarol, "", "HotKey", true},
        {kSidCarol.c_str(), kSidCarol.c_str(), kAccountAlice, "", "HotKey", false},
        {"carol", kSidCarol.c_str(), kAccountCarol, kSidAlice.c_str(), "TimeLimit", true},
        {"alice", kSidCarol.c_str(), kAccountAlice, "", "HotKey", false},
    };
    for (const ChangeCase& c : cases) {
        EXPECT_EQ(c.allowed, service::MayChange(c.peer, c.admin, c.adminProfile, c.section, c.key))
            << c.peer.userName << " (Admin \"" << c.admin << "\") [" << c.section << "] " << c.key;
    }
    EXPECT_TRUE(service::MayClearLog(kAccountAlice, "", kSidAlice));
    EXPECT_FALSE(service::MayClearLog(kAccountAlice, "", kSidCarol));
    // The fourth argument is the profile "Admin" resolves to, which the calls with three arguments
    // leave at its default.
    EXPECT_TRUE(service::MayClearLog(kAccountCarol, kSidCarol, kSidAlice, kSidCarol));
    EXPECT_TRUE(service::MayClearLog(kAccountDave, "", kSidAlice));
}

TEST_F(ServiceFixture, AnAccountsLogIsNamedByItsSidAndReadableByItAlone)
{
    std::vector<std::pair<std::string, std::string>> secured;
    // Stands in for setting a file's access list and notes the path and the list it was asked for.
    // It captures a local by reference, so the environment may call it only while this test runs.
    env.secureFile = [&secured](const std::string& path, const std::string& sddl) {
        secured.emplace_back(path, sddl);
        return true;
    };
    const std::string line = "17/12/2026 01:00:00 Access Denied\r\n";
    EXPECT_EQ(service::Answer::Kind::Done, Handle(kAccountAlice, service::RequestKind::AppendLog, "", line).kind);
    EXPECT_EQ(line, files.Content(kDir + kSidAlice + ".log"));
    ASSERT_EQ(1u, secured.size());
    EXPECT_EQ(kDir + kSidAlice + ".log", secured[0].first);
    // The list is protected, so nothing is inherited from the folder. SYSTEM and the built-in
    // Administrators get full access and the account itself may only read, which leaves changes to
    // its log to the service.
    EXPECT_EQ("D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;" + kSidAlice + ")", secured[0].second);

    // A user known by name keeps the folder's list, as before.
    EXPECT_EQ(service::Answer::Kind::Done, Handle(kAlice, service::RequestKind::AppendLog, "", line).kind);
    // Still one entry: the line for the peer known by name did not ask for an access list.
    EXPECT_EQ(1u, secured.size());
}

// ---- Windows' boot options, through bcdedit

struct BootFixture : ServiceFixture {
    // The arguments of each bcdedit run in order, refused runs included, since a run is noted
    // before its result is chosen.
    std::vector<std::vector<std::string>> runs;
    int failAt = -1;  // the run (0-based) bcdedit refuses

    BootFixture()
    {
        env.runBcdedit = [this](const std::vector<std::string>& arguments, std::string& output) {
            runs.push_back(arguments);
            // The run was added just above, so its index is the size minus one: with failAt at 1,
            // the second run fails. At -1 the comparison never matches and every run succeeds.
            if (static_cast<int>(runs.size()) - 1 == failAt) {
                output = "The element data is not valid.";
                return 1;
            }
            // Reads the second argument, so each run that gets this far must have at least two.
            // Anything other than "{current}" gets the boot manager's text, which also serves the
            // commands that set an option.
            output = arguments[1] == "{current}" ? "identifier {current}\r\nbootmenupolicy Standard\r\n"
                                                   "recoveryenabled No\r\n"
                                                 : "identifier {bootmgr}\r\ndisplaybootmenu No\r\n";
            return 0;
        };
    }
};

// Stricter than the settings: with "Admin" empty alice may change any key, yet she is refused
// here. The rights have to be checked before bcdedit starts, which the empty list of runs proves
// for refused peers.
TEST_F(BootFixture, OnlyTheAdministratorReadsOrSetsThem)
{
    struct Case {
        const char* what;
        Peer peer;
        std::string admin;
        bool allowed;
    };
    const Case cases[] = {
        {"the user named in Admin", kCarol, "carol", true},
        {"a member of Administrators", kDave, "carol", true},
        {"another user", kAlice, "carol", false},
        {"anybody while Admin is empty", kAlice, "", false},
    };
    for (const Case& c : cases) {
        files.Put(kFile, Scrambled(WithAdmin(c.admin)));
        // Each case must start without runs, or those of an allowed peer would be counted against
        // the refused one after it.
        runs.clear();
        const auto read = Handle(c.peer, service::RequestKind::BootOptions, service::kReadBootOptions, "");
        const auto set = Handle(c.peer, service::RequestKind::BootOptions, service::kSetBootOptions, "keys=0 menu=1");
        const auto expected = c.allowed ? service::Answer::Kind::Done : service::Answer::Kind::Refused;
        EXPECT_EQ(read.kind, expected) << c.what;
        EXPECT_EQ(set.kind, expected) << c.what;
        EXPECT_EQ(runs.empty(), !c.allowed) << c.what << ": bcdedit ran for a refused peer";
    }
}

TEST_F(BootFixture, ReadingEnumeratesBothEntriesAndAnswersTheOptions)
{
    const auto answer = Handle(kCarol, service::RequestKind::BootOptions, service::kReadBootOptions, "");
    ASSERT_EQ(answer.kind, service::Answer::Kind::Done);
    // Follows from the texts the fixture gives: "recoveryenabled No" and "bootmenupolicy Standard"
    // read as keys=1, and "displaybootmenu No" as menu=0.
    EXPECT_EQ(answer.body, "keys=1 menu=0");
    EXPECT_EQ(runs, (std::vector<std::vector<std::string>>{{"/enum", "{current}"}, {"/enum", "{bootmgr}"}}));
}

TEST_F(BootFixture, SettingRunsEachCommandAndStopsAtARefusal)
{
    ASSERT_EQ(Handle(kCarol, service::RequestKind::BootOptions, service::kSetBootOptions, "keys=1 menu=1").kind,
              service::Answer::Kind::Done);
    EXPECT_EQ(runs, service::BootCommands({true, true}));

    runs.clear();
    // Lets the first command succeed and the second fail. Exactly two runs afterwards mean that no
    // later command was tried and that no run was made to undo the first. The error passes on
    // bcdedit's own words.
    failAt = 1;
    const auto refused = Handle(kCarol, service::RequestKind::BootOptions, service::kSetBootOptions, "keys=0 menu=0");
    EXPECT_EQ(refused.kind, service::Answer::Kind::Failed);
    EXPECT_NE(refused.error.find("The element data is not valid."), std::string::npos) << refused.error;
    EXPECT_EQ(runs.size(), 2u);

    // The malformed bodies lack both options, lack the menu or give keys a value that is not 0 or
    // 1. They come from the administrator, so the answer is Failed and not Refused, and the body
    // is checked in full before the first run.
    runs.clear();
    for (const char* bad : {"", "keys=1", "keys=3 menu=0"})
        EXPECT_EQ(Handle(kCarol, service::RequestKind::BootOptions, service::kSetBootOptions, bad).kind,
                  service::Answer::Kind::Failed)
            << bad;
    EXPECT_EQ(Handle(kCarol, service::RequestKind::BootOptions, "delete", "").kind, service::Answer::Kind::Failed);
    EXPECT_TRUE(runs.empty());
}

// ---- The records of changes

TEST_F(BootFixture, EachChangeIsRecordedAppliedOrRefusedByTheNamesOfItsKeysAlone)
{
    using Id = service::EventId;
    using Request = service::RequestKind;
    std::vector<service::EventRecord> records;
    // Collects the records instead of writing them to the event log. The list is a local of this
    // test, so it has to outlive each request sent below.
    env.events = [&records](const service::EventRecord& record) { records.push_back(record); };
    const std::string line = "17/12/2026 01:00:00 Access Denied\r\n";
    files.Put(kDir + "bob.log", line);
    // The value is a striking one, so it would stand out in a record; the expected text names the
    // section and key and nothing more.
    const std::string password = Scrambled(With(WithAdmin("carol"), "carol", "LockPwd", "secret-value"));
    const std::string hours = Scrambled(With(WithAdmin("carol"), "bob", "TimeLimit", "0"));
    const std::string boot = "keys=1 menu=0";
    struct Case {
        const char* what;
        Peer peer;
        Request kind;
        std::string argument;
        std::string body;
        // Not compared where the change is empty, so the value in those rows only fills the place.
        Id id;
        std::string change;  // empty: no record, as nothing changes
    };
    const Case cases[] = {
        {"another's password", kAccountAlice, Request::Save, "", password, Id::SettingsRefused, "[carol] LockPwd"},
        {"the administrator's save", kCarol, Request::Save, "", hours, Id::SettingsApplied, "the settings saved"},
        {"a log line", kAlice, Request::AppendLog, "", line, Id::SettingsApplied, ""},
        {"a read", kAlice, Request::Read, "", "", Id::SettingsApplied, ""},
        {"another's log", kAlice, Request::ClearLog, "bob", "", Id::SettingsRefused, "bob.log"},
        {"a log by the administrator", kCarol, Request::ClearLog, "bob", "", Id::SettingsApplied, "bob.log cleared"},
        {"boot options read", kCarol, Request::BootOptions, service::kReadBootOptions, "", Id::SettingsApplied, ""},
        {"boot options set", kCarol, Request::BootOptions, service::kSetBootOptions, boot, Id::SettingsApplied,
         "the boot options set"},
        {"boot options by a user", kAlice, Request::BootOptions, service::kSetBootOptions, boot, Id::SettingsRefused,
         "Boot options"},
    };
    // The cases share one file system and run in order. Alice's refused request must leave
    // "bob.log" in place, for carol clears it in the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        records.clear();
        Handle(c.peer, c.kind, c.argument, c.body);
        ASSERT_EQ(records.size(), c.change.empty() ? 0u : 1u);
        if (c.change.empty())
            continue;
        const service::EventRecord& record = records[0];
        EXPECT_EQ(record.id, c.id);
        EXPECT_EQ(record.type,
                  c.id == Id::SettingsApplied ? service::EventType::Information : service::EventType::Warning);
        // A record carries a SID only where the peer's profile is one. Of these cases that is the
        // first; the peers known by name leave it empty.
        EXPECT_EQ(record.sid, c.peer.profile == kSidAlice ? kSidAlice : "");
        // The texts come in a fixed order: the user, the profile and what was changed or refused.
        EXPECT_EQ(record.strings, (std::vector<std::string>{c.peer.userName, c.peer.profile, c.change}));
    }
}

}  // namespace
