// Text outside the ANSI code page (1252 in the test prefix) through the real windows, files and
// registry: what the toolkit, the store and the access log are given in UTF-8 reaches Windows as
// the same characters, and what Windows gives back comes out as the same UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/access_log.h"
#include "platform/files.h"
#include "platform/win32/registry_win32.h"
#include "platform/win32/ui/application.h"
#include "platform/win32/ui/bars.h"
#include "platform/win32/ui/choice_controls.h"
#include "platform/win32/ui/controls.h"
#include "platform/win32/ui/form.h"
#include "platform/win32/ui/text_controls.h"
#include "store/line_codec.h"
#include "store/settings_file.h"
#include "tests/support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

// Each text twice: as the program holds it and as Windows does.
struct Text {
    // Both forms are spelled in escapes, so the texts do not depend on the encoding the compiler
    // assumes for this source.
    std::string utf8;
    std::wstring utf16;
};

// clang-format off
const Text kDmitry = {"\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9",
                      L"\x0414\x043C\x0438\x0442\x0440\x0438\x0439"};
const Text kEvgeny = {"\xD0\x95\xD0\xB2\xD0\xB3\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB9",
                      L"\x0415\x0432\x0433\x0435\x043D\x0438\x0439"};
const Text kGreek = {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", L"\x0391\x03B8\x03AE\x03BD\x03B1"};
// Three UTF-8 bytes make one UTF-16 unit here: E6 97 A5 carries the bits 0110, 010111 and 100101,
// which join to 0x65E5.
const Text kCjk = {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", L"\x65E5\x672C\x8A9E"};
// Four bytes on one side, two units on the other: 0x1F512 - 0x10000 = 0xF512, whose upper bits
// give 0xD800 + 0x3D and whose low ten bits give 0xDC00 + 0x112.
const Text kEmoji = {"\xF0\x9F\x94\x92", L"\xD83D\xDD12"};  // U+1F512, a surrogate pair
// The "e" stands in a literal of its own because a hex escape takes every hex digit that follows,
// so \x9Fe would be read as one number. Code page 1252 has all five characters, but UTF-8 bytes
// taken for ANSI text would show as seven.
const Text kGroesse = {"Gr\xC3\xB6\xC3\x9F" "e", L"Gr\x00F6\x00DF" L"e"};
// clang-format on

const Text kAllTexts[] = {kDmitry, kEvgeny, kGreek, kCjk, kEmoji, kGroesse};

// Asks Windows directly, so a toolkit that converts wrongly in both directions cannot hide it by
// agreeing with itself.
std::wstring WindowTextW(HWND window)
{
    // The reported length leaves out the terminating null, which GetWindowTextW does write, hence
    // the extra unit; the resize then cuts the string to the count really copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

// Waits a fixed time, at least about 100 ms, rather than for a condition, so messages that are
// posted while earlier ones are handled also get their turn.
void Pump()
{
    for (int i = 0; i < 20; ++i) {
        ui::App().PumpMessages();
        Sleep(5);
    }
}

// For a window that is not Unicode, Windows converts text messages through the ANSI code page,
// which would lose most of these texts before the toolkit saw them. The other window tests rest on
// this.
TEST(UnicodeWindows, TheToolkitsWindowsAreUnicodeWindows)
{
    ui::Form form;
    ui::Edit edit(form, "");
    EXPECT_TRUE(IsWindowUnicode(form.Handle()));
    EXPECT_TRUE(IsWindowUnicode(edit.Handle()));
    EXPECT_TRUE(IsWindowUnicode(ui::App().Handle()));
}

// WM_CHAR as the keyboard sends it to a Unicode window: one UTF-16 unit at a time, an emoji
// as its two surrogates.
TEST(UnicodeWindows, CharactersTypedAsUtf16UnitsReadBackAsUtf8)
{
    ui::Form form;
    ui::Edit edit(form, "");
    for (const Text& text : kAllTexts) {
        // One edit serves all the texts, so it is emptied first; otherwise the typed characters
        // would add to those of the previous text.
        edit.SetText("");
        for (const wchar_t unit : text.utf16)
            SendMessageW(edit.Handle(), WM_CHAR, unit, 1);
        Pump();
        EXPECT_EQ(edit.Text(), text.utf8) << text.utf8;
        EXPECT_EQ(WindowTextW(edit.Handle()), text.utf16) << text.utf8;
    }
}

TEST(UnicodeWindows, CaptionsAndTextsSetInUtf8ReadBackWithGetWindowTextW)
{
    ui::Form form;
    ui::Edit edit(form, "");
    ui::Label label(form, "");
    ui::CheckBox box(form, "");
    for (const Text& text : kAllTexts) {
        form.SetCaption(text.utf8);
        EXPECT_EQ(WindowTextW(form.Handle()), text.utf16) << text.utf8;
        EXPECT_EQ(form.Caption(), text.utf8);
        // The casts give the list a single element type; the three controls then go through the
        // same checks by way of their common base.
        for (ui::Control* control :
             {static_cast<ui::Control*>(&edit), static_cast<ui::Control*>(&label), static_cast<ui::Control*>(&box)}) {
            control->SetText(text.utf8);
            EXPECT_EQ(WindowTextW(control->Handle()), text.utf16) << text.utf8;
            // The opposite direction: Windows is given UTF-16 and the toolkit has to return UTF-8.
            // The text is the one already set, so this shows that a wide set leaves it intact.
            SetWindowTextW(control->Handle(), text.utf16.c_str());
            EXPECT_EQ(control->Text(), text.utf8);
        }
    }
}

TEST(UnicodeWindows, MultiLineTextAndListItemsKeepTheirCharacters)
{
    ui::Form form;
    ui::MultiLineEdit lines(form);
    // Two line breaks make three lines, the middle one mixing two scripts. The breaks must be CR
    // LF pairs, which is what a multi-line edit control takes as a line end.
    const std::wstring typed = kDmitry.utf16 + L"\r\n" + kGreek.utf16 + L" " + kCjk.utf16 + L"\r\n" + kEmoji.utf16;
    SetWindowTextW(lines.Handle(), typed.c_str());
    EXPECT_EQ(lines.Lines(), (Lines{kDmitry.utf8, kGreek.utf8 + " " + kCjk.utf8, kEmoji.utf8}));
    lines.SetLines({kEvgeny.utf8, kGroesse.utf8});
    EXPECT_EQ(WindowTextW(lines.Handle()), kEvgeny.utf16 + L"\r\n" + kGroesse.utf16);

    ui::ComboBox combo(form);
    const Lines items = {kDmitry.utf8, kEvgeny.utf8, kEmoji.utf8};
    combo.SetItems(items);
    EXPECT_EQ(combo.Items(), items);
    // Index 1 is the second item, so this also relies on the box keeping the order given.
    // CB_GETLBTEXTLEN leaves out the null that CB_GETLBTEXT writes, hence one unit more.
    std::wstring second(static_cast<std::size_t>(SendMessageW(combo.Handle(), CB_GETLBTEXTLEN, 1, 0)) + 1, L'\0');
    second.resize(
        static_cast<std::size_t>(SendMessageW(combo.Handle(), CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(&second[0]))));
    EXPECT_EQ(second, kEvgeny.utf16);
}

// A folder whose name the ANSI code page cannot spell: an A call could not even name it.
class NonAsciiFolder : public ::testing::Test {
protected:
    // A fatal gtest assertion cannot be used in a constructor, so the outcome is kept in made_ and
    // each test asserts it first. Both spellings of the folder end in a backslash, so a file name
    // can be appended directly.
    NonAsciiFolder()
    {
        const std::wstring wide = WideOf(temp_.Path()) + L"\\" + kDmitry.utf16 + L" " + kCjk.utf16;
        made_ = CreateDirectoryW(wide.c_str(), nullptr) != FALSE;
        folder_ = temp_.Path() + "\\" + kDmitry.utf8 + " " + kCjk.utf8 + "\\";
        folderWide_ = wide + L"\\";
    }

    // RemoveDirectoryW removes only an empty folder, so the files go first; a test that writes
    // under another name must add it to this list. Deleting a name that is not there merely fails.
    // This body runs before temp_ is destroyed.
    ~NonAsciiFolder() override
    {
        for (const wchar_t* name : {L"Vardex.dat", L"Vardex.$$$", L".Default.log"})
            DeleteFileW((folderWide_ + name).c_str());
        RemoveDirectoryW(folderWide_.c_str());
    }

    // Widens byte by byte, which is right for ASCII alone; the temporary path must therefore hold
    // nothing else.
    static std::wstring WideOf(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

    // The bytes on disk, read without the program's own file code.
    std::string BytesOf(const wchar_t* name) const
    {
        std::string bytes;
        // Without write sharing the open fails while another handle can still write to the file,
        // so the code under test must have closed it. A failed open gives an empty string, the
        // same as an empty file.
        const HANDLE f = CreateFileW((folderWide_ + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return bytes;
        char buffer[4096];
        DWORD got = 0;
        // At the end of the file ReadFile succeeds with a count of zero, so both conditions are
        // needed to end the loop.
        while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0)
            bytes.append(buffer, got);
        CloseHandle(f);
        return bytes;
    }

    TempDir temp_;
    bool made_ = false;
    std::string folder_;
    std::wstring folderWide_;
};

TEST_F(NonAsciiFolder, TheSettingsFileIsWrittenReadAndRewrittenThere)
{
    ASSERT_TRUE(made_);
    const std::string fileName = folder_ + "Vardex.dat";
    // Starting from an empty file means that the bytes compared below come from the two writes
    // alone.
    platform::SystemFiles().WriteAll(fileName, "");
    store::SettingsFile settings(fileName, store::Scrambling::Scrambled);
    const Lines scroll = {kDmitry.utf8, kGreek.utf8, kCjk.utf8 + " " + kEmoji.utf8};
    settings.WriteString(kEvgeny.utf8, "ProfileName", kEvgeny.utf8);
    settings.WriteStrings(kEvgeny.utf8, "Text", scroll);

    std::string name;
    ASSERT_TRUE(settings.ReadString(kEvgeny.utf8, "ProfileName", name));
    EXPECT_EQ(name, kEvgeny.utf8);
    Lines read;
    settings.ReadStrings(kEvgeny.utf8, "Text", read);
    EXPECT_EQ(read, scroll);

    // UTF-8 on disk, no byte order mark: the same bytes the codec makes of the UTF-8 lines.
    std::string expected;
    // A list of strings is stored as a line ending in \x03, one line per string and a closing \x04
    // line. The std::string wrappers keep the list to one element type.
    for (const std::string& line : {"[" + kEvgeny.utf8 + "]", "ProfileName=" + kEvgeny.utf8, std::string("Text=\x03"),
                                    scroll[0], scroll[1], scroll[2], std::string("\x04")})
        store::AppendLine(expected, line, store::Scrambling::Scrambled);
    EXPECT_EQ(BytesOf(L"Vardex.dat"), expected);

    // Writing back the value just read must reproduce the file byte for byte, and no Vardex.$$$
    // may remain beside it.
    const std::string before = BytesOf(L"Vardex.dat");
    settings.WriteString(kEvgeny.utf8, "ProfileName", name);
    EXPECT_EQ(BytesOf(L"Vardex.dat"), before);
    EXPECT_EQ(platform::SystemFiles().GetAttributes(folder_ + "Vardex.$$$"), platform::kInvalidAttributes);
}

// An older log written in the ANSI code page, continued by this program in UTF-8, shows whole.
TEST_F(NonAsciiFolder, TheAccessLogThereShowsOldAnsiAndNewUtf8Lines)
{
    ASSERT_TRUE(made_);
    const std::string logName = folder_ + ".Default.log";
    // F6 and DF are the 1252 bytes of the two accented letters, and F6 can never begin a UTF-8
    // sequence, so this line cannot be taken for UTF-8.
    platform::SystemFiles().WriteAll(logName, "25/12/2001 08:30:05 Gr\xF6\xDF"
                                              "e\r\n");
    config::Settings record;
    record.logFile = true;
    config::AccessLogEnvironment env;
    env.logFileName = logName;
    env.logProfile = ".Default";
    // A fixed clock makes the stamp predictable; the time of day is left at its defaults, which
    // the expected 00:00:00 relies on.
    env.now = [] {
        platform::SystemTime t;
        t.year = 2026;
        t.month = 12;
        t.day = 17;
        return t;
    };
    env.dateSeparator = [] { return '/'; };
    env.timeSeparator = [] { return ':'; };
    std::vector<std::string> errors;
    // Collects messages instead of opening a box that would wait for a user. The lambdas hold
    // errors and shown by reference, so both are declared before the log and outlive it.
    env.messageBox = [&](const std::string& text, const std::string&, unsigned) {
        errors.push_back(text);
        return config::kIdOk;
    };
    Lines shown;
    env.showLogLines = [&](const Lines& lines) { shown = lines; };
    config::AccessLog log(record, env);
    log.WriteLogLine(kDmitry.utf8 + " " + kEmoji.utf8);
    // Comes after the write, so the lines handed to showLogLines include the new one.
    log.PageShown(true);

    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(shown, (Lines{"25/12/2001 08:30:05 " + kGroesse.utf8,
                            "17/12/2026 00:00:00 " + kDmitry.utf8 + " " + kEmoji.utf8}));
    // Showing the log must not convert it: the old line keeps its ANSI bytes and the new one
    // follows in UTF-8, leaving both encodings in one file.
    EXPECT_EQ(BytesOf(L".Default.log"), "25/12/2001 08:30:05 Gr\xF6\xDF"
                                        "e\r\n17/12/2026 00:00:00 " +
                                            kDmitry.utf8 + " " + kEmoji.utf8 + "\r\n");
}

TEST(UnicodeRegistry, NamesAndStringsKeepTheirCharacters)
{
    const std::string path = "Software\\VardexUnicodeTest\\" + kDmitry.utf8;
    auto registry = platform::NewSystemRegistry();
    registry->SetRootKey(platform::RootKey::CurrentUser);
    ASSERT_TRUE(registry->OpenKey(path, platform::KeyOpening::CreateIfMissing));
    // Names and data are both outside ASCII, so a fault in converting either one shows.
    for (const Text& text : kAllTexts) {
        ASSERT_TRUE(registry->WriteString(text.utf8, text.utf8 + " " + kEmoji.utf8));
        EXPECT_EQ(registry->ReadString(text.utf8), text.utf8 + " " + kEmoji.utf8);
        EXPECT_EQ(registry->GetDataKind(text.utf8), platform::ValueKind::String);
    }
    registry->CloseKey();

    // Read through the W call itself, as another program would.
    HKEY key = nullptr;
    const std::wstring widePath = L"Software\\VardexUnicodeTest\\" + kDmitry.utf16;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, widePath.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    wchar_t value[64] = {};
    // The size is in bytes, not characters: 128 for 64 units. The value needs 18, for five Greek
    // letters, a space, two surrogates and the null.
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, kGreek.utf16.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::wstring(value), kGreek.utf16 + L" " + kEmoji.utf16);

    // The exact comparison needs the parent key to hold this one subkey and no other.
    ASSERT_TRUE(registry->OpenKey("Software\\VardexUnicodeTest", platform::KeyOpening::Existing));
    EXPECT_EQ(registry->GetKeyNames(), Lines{kDmitry.utf8});
    registry->CloseKey();
    // The subkey is still there at this point, so the deletion has to take nested keys with it.
    EXPECT_TRUE(registry->DeleteKey("Software\\VardexUnicodeTest"));
}

}  // namespace
