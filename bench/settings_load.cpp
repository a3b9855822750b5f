// One full settings load, as the configuration window does it at start and on Cancel, from a
// realistic scrambled settings file on the real file system: the median time per load and
// how often the files are opened.
//
//     bench_settings_load [loads]     (default 200)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/settings_model.h"
#include "store/line_codec.h"
#include "store/password_store.h"
#ifdef _WIN32
#include "platform/win32/registry_win32.h"
#endif

namespace {

namespace fs = std::filesystem;

// Passes every call on and counts the reads: each one opens a file and reads all of it.
class CountingFiles : public platform::FileSystem {
public:
    // Keeps only a reference, so the wrapped file system must outlive this object.
    explicit CountingFiles(platform::FileSystem& inner) : inner_(inner) {}

    std::string ReadAll(const std::string& path) override
    {
        // Counted before the read, so a read that throws still counts as an open, while its bytes
        // are added only once the content is back. The key is the path exactly as the caller
        // spells it.
        ++reads[path];
        std::string content = inner_.ReadAll(path);
        bytes += content.size();
        return content;
    }
    // Writes and the other calls pass through uncounted, so main can create its files through this
    // object too.
    void WriteAll(const std::string& path, const std::string& content) override { inner_.WriteAll(path, content); }
    void AppendText(const std::string& path, const std::string& text) override { inner_.AppendText(path, text); }
    std::uint32_t GetAttributes(const std::string& path) override { return inner_.GetAttributes(path); }
    bool SetAttributes(const std::string& path, std::uint32_t attributes) override
    {
        return inner_.SetAttributes(path, attributes);
    }
    int CopyOver(const std::string& source, const std::string& target) override
    {
        return inner_.CopyOver(source, target);
    }
    bool Delete(const std::string& path) override { return inner_.Delete(path); }

    // Public because main clears both counters before a load and copies them after it.
    std::map<std::string, long> reads;
    long bytes = 0;

private:
    platform::FileSystem& inner_;
};

// These names serve as both section headers and ProfileName values. main picks "carol" and "dave"
// from them, so both must stay in the list.
const char* const kSections[] = {".Default", "anna", "bernd", "carol", "dave", "erik"};

// Appends to out and leaves what is there; an empty name gives the header "[]", used for the
// global section.
void Section(std::string& out, const std::string& name, const std::vector<std::string>& lines)
{
    store::AppendLine(out, "[" + name + "]", store::Scrambling::Scrambled);
    for (const std::string& line : lines)
        store::AppendLine(out, line, store::Scrambling::Scrambled);
}

// A global section, ".Default" and five user profiles, each with every key and 20 lines of text.
std::string SettingsFileText()
{
    std::string out;
    Section(out, "", {"HotKey=16576", "Admin=carol"});
    // Varies the values from section to section: for carol n is 3, which gives TimeOut=480,
    // PowerMode=3, ShutDown=1 and TimeLimit=0.
    int n = 0;
    for (const std::string name : kSections) {
        std::vector<std::string> lines = {
            "ProfileName=" + name,
            "LockPwd=" + store::HashPassword("password of " + name, store::kPasswordIterations),
            "TimeOut=" + std::to_string(300 + 60 * n),
            "PowerMode=" + std::to_string(n % 4),
            "LockStyle=0",
            "ShutDown=" + std::to_string(n % 2),
            "StartUp=1",
            "LogFile=1",
            "LeftTimeBound=0.354166666666667",
            "RightTimeBound=0.729166666666667",
            "TimeLimit=" + std::to_string((n + 1) % 2),
            "Text=\x03",
        };
        // The notice lines stand between the \x03 that is the value of Text and a line holding
        // only \x04.
        for (int i = 1; i <= 20; ++i) {
            lines.push_back("Line " + std::to_string(i) + " of the notice shown on " + name +
                            "'s lock screen while the PC is locked.");
        }
        lines.push_back("\x04");
        Section(out, name, lines);
        ++n;
    }
    return out;
}

// Shaped like the Windows 98 file, whose comment lines keep it above 1024 bytes.
std::string BootFile()
{
    std::string out;
    for (const char* line :
         {"[Paths]", "WinDir=C:\\WINDOWS", "WinBootDir=C:\\WINDOWS", "HostWinBootDrv=C", "[Options]", "BootMulti=1",
          "BootGUI=1", "DoubleBuffer=1", "AutoScan=1", "WinVer=4.10.2222", "BootKeys=0", "BootMenu=1", ";"}) {
        store::AppendLine(out, line, store::Scrambling::Plain);
    }
    // 18 lines of 70 characters are 1260 bytes before any line ends, so these alone pass 1024.
    for (int i = 0; i < 18; ++i)
        store::AppendLine(out, ";" + std::string(69, 'x'), store::Scrambling::Plain);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    // At least one load, even for an argument atoi turns into 0: the median, front and back below
    // need a non-empty list.
    const int loads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path dir = fs::temp_directory_path() / ("vardex-bench-" + std::to_string(stamp));
    fs::create_directory(dir);
    // The same strings go to the model and later look up the read counts, so they must match
    // character for character.
    const std::string settingsFile = (dir / "Vardex.dat").string();
    const std::string bootFile = (dir / "msdos.sys").string();
    CountingFiles files(platform::SystemFiles());
    files.WriteAll(settingsFile, SettingsFileText());
    files.WriteAll(bootFile, BootFile());

    config::SettingsEnvironment env;
    env.settingsFileName = settingsFile;
    env.bootFileName = bootFile;
    env.currentProfile = "carol";
    env.currentUserName = "carol";
    // The loop takes its counts from files itself, so the model has to reach this very object for
    // its reads to show in the report.
    env.files = files;
#ifdef _WIN32
    env.newRegistry = platform::NewSystemRegistry;
#endif
    lock::LockState lockState;
    config::SettingsModel model(env, lockState);
    model.Record().selectedProfile = "dave";  // the Admin page shows a profile: its data is read too

    std::vector<double> times;
    std::map<std::string, long> readsPerLoad;
    long bytesPerLoad = 0;
    for (int i = 0; i < loads; ++i) {
        // Cleared before the clock starts, so reads made while setting up or in an earlier load
        // don't count, and the clearing isn't timed.
        files.reads.clear();
        files.bytes = 0;
        const auto start = std::chrono::steady_clock::now();
        model.ReloadSettings();
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        // Overwritten each time round: the report shows the counts of the last load, but times
        // from all of them.
        readsPerLoad = files.reads;
        bytesPerLoad = files.bytes;
    }
    // The report indexes the sorted list: with 200 loads the median is times[100], the upper of
    // the two middle values, not their average.
    std::sort(times.begin(), times.end());

    std::printf("settings file: %ld bytes; boot file: %ld bytes\n", static_cast<long>(fs::file_size(settingsFile)),
                static_cast<long>(fs::file_size(bootFile)));
    std::printf("loads: %d; per load: median %.3f ms, fastest %.3f ms, slowest %.3f ms\n", loads,
                times[times.size() / 2], times.front(), times.back());
    // A file that was never read shows as 0, since operator[] adds the missing entry. The total
    // covers these two files only, whereas the byte count includes any other file read.
    std::printf("file opens per load: %ld (settings file %ld, boot file %ld; %ld bytes read)\n",
                readsPerLoad[settingsFile] + readsPerLoad[bootFile], readsPerLoad[settingsFile], readsPerLoad[bootFile],
                bytesPerLoad);

    // With an error_code a failed clean-up doesn't throw, so it can't change the exit code. It
    // comes after the report because file_size needs the files.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return model.Record().loaded ? 0 : 1;
}
