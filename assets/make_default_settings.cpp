// Writes the settings file a fresh installation ships with, through the store itself, so its
// scrambled lines are what the program writes. Run by hand when the defaults change:
//     cmake --build --preset native --target make_default_settings
//     build/native/assets/make_default_settings assets/Vardex.dat
// An empty file would load too, but with a time-out of 0 and no hot key.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "store/identity.h"
#include "store/settings_file.h"

int main(int argc, char** argv)
{
    const std::string out = argc > 1 ? argv[1] : "Vardex.dat";
    // The store only rewrites an existing file.
    if (!std::ofstream(out, std::ios::binary | std::ios::trunc)) {
        std::fprintf(stderr, "cannot create %s\n", out.c_str());
        return 1;
    }
    try {
        store::SettingsFile store(out, store::Scrambling::Scrambled);
        // Machine-wide: the lock hot key Ctrl+` and no administrator yet.
        store.WriteString("", "HotKey", "16576");
        // Every profile runs on these options until its first save.
        const std::string section = store::kDefaultProfile;
        store.WriteString(section, "TimeOut", "15");
        store.WriteString(section, "PowerMode", "0");
        store.WriteString(section, "LockStyle", "0");
        store.WriteString(section, "ShutDown", "0");
        store.WriteString(section, "StartUp", "0");
        store.WriteString(section, "LogFile", "0");
        store.WriteStrings(section, "Text", {"This computer is locked.", "", "Enter the password to unlock it."});
    } catch (const platform::FileError& e) {
        std::fprintf(stderr, "%s: %s\n", out.c_str(), e.what());
        return 1;
    }
    return 0;
}
