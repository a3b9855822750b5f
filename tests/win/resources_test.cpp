// The resources of the built programs, read back from the files as Windows reads them: the
// manifest through the system's activation contexts and as text, the version through the
// version functions, the icon group entry by entry.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "assets/resource_ids.h"
#include "dialogs/product.h"
#include "lock/padlock_picture.h"
#include "tests/support/pixels.h"

namespace {

// Loads each built program as data, without running it, and checks the resources inside it against
// the build's values and the drawing code. The fixture runs every test once per entry of
// kPrograms: SetUp maps the file, and Resource copies out raw bytes for the manifest text and icon
// tests. The activation context and version tests give Windows the path instead, so that the
// system's own parsers do the reading. The icon test decodes the group directory by hand, builds
// an icon from each image and compares it, pixel by pixel, with the one lock::PadlockIcon draws.
struct Program {
    const char* path;
    const char* file;
};

// GoogleTest finds this function by argument lookup and prints the file name for a parameter, not
// the raw bytes of the struct.
void PrintTo(const Program& program, std::ostream* out) { *out << program.file; }

// The build gives Unix paths; Wine shows the root as drive Z:.
std::string WindowsPath(std::string path)
{
    // "/build/vardex.exe" becomes "Z:\build\vardex.exe"; an empty path, or one that does not begin
    // with a slash, comes back unchanged.
    if (!path.empty() && path[0] == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

// The file name is also the expected OriginalFilename, and its first letter picks the test name
// suffix below, so another program needs a change there too.
const Program kPrograms[] = {{VARDEX_PATH, "vardex.exe"}, {SSVARDEX_PATH, "SSVardex.scr"}};

class Resources : public testing::TestWithParam<Program> {
protected:
    void SetUp() override
    {
        path_ = WindowsPath(GetParam().path);
        // Mapped for its resources only: no entry point of the program runs and its imports are
        // not loaded.
        module_ = LoadLibraryExA(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << path_;
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has failed its assertion, when there is no module to
        // free.
        if (module_)
            FreeLibrary(module_);
    }

    // The bytes of one resource, empty when the file has none.
    std::string Resource(LPCSTR name, LPCSTR type) const
    {
        HRSRC found = FindResourceA(module_, name, type);
        if (!found)
            return {};
        HGLOBAL loaded = LoadResource(module_, found);
        const char* bytes = static_cast<const char*>(LockResource(loaded));
        // The length comes from the resource's size, because icon data holds zero bytes. The copy
        // stays valid after FreeLibrary.
        return bytes ? std::string(bytes, SizeofResource(module_, found)) : std::string();
    }

    std::string path_;
    HMODULE module_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Programs, Resources, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) {
                             // GoogleTest allows only letters, digits and underscores here, so the
                             // file name with its dot cannot serve. The two suffixes must differ.
                             return std::string(info.param.file[0] == 'v' ? "vardex" : "SSVardex");
                         });

TEST_P(Resources, TheManifestRunsAsInvokerOnWindows7To11WithCommonControls6)
{
    const std::string manifest = Resource(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    ASSERT_FALSE(manifest.empty());
    struct Part {
        const char* text;
        const char* what;
    };
    // These are plain text searches: the common controls entry spans two attributes, which must
    // stand in this order with a single space between them.
    const Part parts[] = {
        {"level=\"asInvoker\"", "no elevation asked"},
        {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "Windows 7"},
        {"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "Windows 8"},
        {"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "Windows 8.1"},
        {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "Windows 10 and 11"},
        {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "common controls 6"},
        {"publicKeyToken=\"6595b64144ccf1df\"", "the common controls' key"},
    };
    for (const Part& part : parts)
        EXPECT_NE(manifest.find(part.text), std::string::npos) << part.what;
    // Found anywhere, even in an XML comment, either word fails the test.
    EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
    EXPECT_EQ(manifest.find("highestAvailable"), std::string::npos);
}

// The system's own manifest parser must accept it and find the DPI settings in it.
TEST_P(Resources, TheSystemReadsPerMonitorV2WithASystemAwareFallbackFromTheManifest)
{
    ACTCTXA request{};
    request.cbSize = sizeof request;
    // Without this flag Windows ignores lpResourceName and would not know which manifest in the
    // file to take.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path_.c_str();
    request.lpResourceName = MAKEINTRESOURCEA(1);
    HANDLE context = CreateActCtxA(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "the manifest does not parse: " << GetLastError();

    // Each setting is read in the namespace of the Windows version that introduced it.
    auto setting = [&](const wchar_t* space, const wchar_t* name) {
        wchar_t value[128] = {};
        SIZE_T written = 0;
        // A setting that is missing, or too long for the buffer, becomes "(none)", so the
        // comparison fails with a readable value.
        if (!QueryActCtxSettingsW(0, context, space, name, value, 128, &written))
            return std::wstring(L"(none)");
        return std::wstring(value);
    };
    // Windows takes the first entry of the list that it knows, so a system without PerMonitorV2
    // falls back to System. One that does not know this element at all reads dpiAware instead.
    EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
              L"PerMonitorV2, System");
    EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true");
    ReleaseActCtx(context);
}

TEST_P(Resources, TheVersionIsTheBuildsWithTheTeamADescriptionAndACopyright)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path_.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueA returns pointers into this buffer, so it has to outlive fixed and each value
    // that text looks up.
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path_.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two numbers: 0x00010002 and 0x00030000 give "1.2.3". The fourth number, in
    // the low word of the LS half, is left out of the text.
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, PROJECT_VERSION_TEXT);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    auto text = [&](const char* name) {
        char* value = nullptr;
        UINT chars = 0;
        // Strings are looked up in this one language and code page block; a value filed under
        // another block reads as "(none)".
        const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars) || !value)
            return std::string("(none)");
        return std::string(value);
    };
    EXPECT_EQ(text("FileVersion"), PROJECT_VERSION_TEXT);
    EXPECT_EQ(text("ProductVersion"), PROJECT_VERSION_TEXT);
    EXPECT_EQ(text("CompanyName"), "The Vardex Team");
    EXPECT_EQ(text("ProductName"), "Vardex");
    EXPECT_EQ(text("OriginalFilename"), GetParam().file);
    EXPECT_NE(text("FileDescription").find("Vardex"), std::string::npos) << text("FileDescription");
    EXPECT_NE(text("LegalCopyright").find("The Vardex Team"), std::string::npos) << text("LegalCopyright");
    // What the windows show agrees with what Explorer shows.
    EXPECT_EQ(std::string(dialogs::kVersionText), "Version " + text("ProductVersion"));
}

// The icon group holds every size, and each image is the padlock the program draws.
TEST_P(Resources, TheIconGroupHoldsThePadlockInEverySize)
{
    const std::string group = Resource(MAKEINTRESOURCEA(VARDEX_ICON), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    // The header is three words, six bytes in all, and must be there before type and count are
    // read.
    ASSERT_GE(group.size(), 6u);
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(group[i]); };
    // Words are little-endian: the bytes 0x20 0x00 give 32.
    const auto word = [&](std::size_t i) { return byte(i) | byte(i + 1) << 8; };
    ASSERT_EQ(word(2), 1);  // icons
    const int count = word(4);
    // The size must fit the count exactly, 118 bytes for eight images, which also keeps every
    // entry read below inside the data.
    ASSERT_EQ(group.size(), 6u + 14u * count);

    std::set<int> sizes;
    const COLORREF ground = RGB(58, 110, 165);
    for (int i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 14 * static_cast<std::size_t>(i);
        // The directory has one byte for each side, so 256 is stored as 0.
        const int width = byte(entry) ? byte(entry) : 256;
        const int height = byte(entry + 1) ? byte(entry + 1) : 256;
        SCOPED_TRACE(width);
        EXPECT_EQ(width, height);
        EXPECT_EQ(word(entry + 6), 32);  // bits per pixel: colour with alpha
        sizes.insert(width);

        // The last word of an entry is the resource number of its image: for i = 1 the entry
        // begins at byte 20 and the number at byte 32.
        std::string image = Resource(MAKEINTRESOURCEA(word(entry + 12)), MAKEINTRESOURCEA(3));  // RT_ICON
        ASSERT_FALSE(image.empty());
        HICON stored = CreateIconFromResourceEx(reinterpret_cast<PBYTE>(image.data()), static_cast<DWORD>(image.size()),
                                                TRUE, 0x00030000, width, height, 0);
        ASSERT_NE(stored, nullptr);
        const platform::OwnedIcon drawn = lock::PadlockIcon(width);
        ASSERT_NE(drawn.Get(), nullptr);
        // Both icons are drawn over the same coloured ground, so a difference in transparency
        // shows up as a difference in colour.
        auto onGround = [&](HICON icon) {
            return Paint(width, height, [&](HDC dc, HDC) {
                RECT all{0, 0, width, height};
                HBRUSH brush = CreateSolidBrush(ground);
                FillRect(dc, &all, brush);
                DeleteObject(brush);
                DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
            });
        };
        const Pixels fromFile = onGround(stored);
        const Pixels fromCode = onGround(drawn.Get());
        DestroyIcon(stored);
        ASSERT_EQ(fromFile.size(), fromCode.size());
        int differing = 0, covered = 0;
        for (std::size_t p = 0; p < fromFile.size(); ++p) {
            const COLORREF a = ColorOf(fromFile[p]), b = ColorOf(fromCode[p]);
            covered += a != ground;
            // Each channel may be off by 2 from rounding in the blending: 100 against 102 passes,
            // 100 against 103 counts the pixel once.
            differing += std::abs(GetRValue(a) - GetRValue(b)) > 2 || std::abs(GetGValue(a) - GetGValue(b)) > 2 ||
                         std::abs(GetBValue(a) - GetBValue(b)) > 2;
        }
        EXPECT_EQ(differing, 0) << "the stored icon is not the padlock the program draws";
        // Two blank icons would match each other, so the picture must cover a third of the square,
        // 85 pixels of 256 at 16 by 16, yet leave some ground visible.
        EXPECT_GE(covered, width * height / 3);
        EXPECT_LT(covered, width * height);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));
}

}  // namespace
