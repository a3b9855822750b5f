// The service's bcdedit runs, against a stand-in in the prefix's system folder (Wine has no
// bcdedit): found there and never on PATH, its arguments passed as given, its output and exit
// code taken back.
#include "service/program/bcdedit.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "service/boot_options.h"
#include "tests/support/temp_dir.h"

namespace {

// The build's Linux path as Wine's drive Z: sees it.
std::string StubPath()
{
    std::string path = COMMAND_STUB_PATH;
    // With the slashes turned and the drive added, /build/stub becomes Z:\build\stub, a form
    // CopyFileA takes.
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

// GetSystemDirectoryA gives a folder without a closing backslash, so the callers add one before
// the file name. If the call fails, the zeroed buffer makes this an empty string.
std::string SystemFolder()
{
    char dir[MAX_PATH] = {};
    GetSystemDirectoryA(dir, sizeof dir);
    return dir;
}

// The stand-in as bcdedit.exe in a folder, with its answers; removed again with its record.
class StandIn {
public:
    // The program is copied over any earlier one, and an old call record is deleted so that
    // Calls() tells of this object's runs alone. A failed copy shows only in Placed(), which each
    // test asserts before it runs anything.
    StandIn(const std::string& folder, const std::string& answers) : base_(folder + "\\bcdedit")
    {
        placed_ = CopyFileA(StubPath().c_str(), (base_ + ".exe").c_str(), FALSE) != 0;
        WriteFileBytes(base_ + ".answers.txt", answers);
        DeleteFileA((base_ + ".calls.txt").c_str());
    }
    ~StandIn()
    {
        for (const char* end : {".exe", ".answers.txt", ".calls.txt"})
            DeleteFileA((base_ + end).c_str());
    }
    // A copy would delete the files in its destructor while the first object still needs them.
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    bool Placed() const { return placed_; }
    std::string Calls() const { return ReadFileBytes(base_ + ".calls.txt"); }

private:
    std::string base_;
    bool placed_ = false;
};

TEST(Bcdedit, RunFromTheSystemFolderWithItsOutputAndExitCode)
{
    EXPECT_EQ(service::BcdeditPath(), SystemFolder() + "\\bcdedit.exe");
    // Each line holds the arguments, the exit code and the output, parted by bars. The doubled
    // backslash leaves a literal \n in the file, so an output of several lines stays on one line
    // there. The answer for "/set {current} nx" also serves the longer call that ends in "bogus".
    StandIn system(SystemFolder(), "/enum {current}|0|Windows Boot Loader\\n---\\nidentifier {current}\\n"
                                   "bootmenupolicy Standard\\nrecoveryenabled No\\n\n"
                                   "/set {current} nx|1|The element data type specified is not recognized\\n\n");
    ASSERT_TRUE(system.Placed());
    // Another bcdedit first on PATH is never the one run.
    TempDir other;
    StandIn onPath(other.Path(), "|0|identifier {current}\\nbootmenupolicy Legacy\\n\n");
    ASSERT_TRUE(onPath.Placed());
    char path[32767] = {};
    GetEnvironmentVariableA("PATH", path, sizeof path);
    const std::string before = path;
    // This changes PATH for the whole test process, so it is put back right after the two runs,
    // before any check.
    SetEnvironmentVariableA("PATH", (other.Path() + ";" + before).c_str());

    std::string output;
    const int listed = service::RunBcdedit({"/enum", "{current}"}, output);
    // The same string takes both outputs. The check below finds the second text alone, so a run
    // replaces what was there instead of adding to it.
    const int refused = service::RunBcdedit({"/set", "{current}", "nx", "bogus"}, output);
    SetEnvironmentVariableA("PATH", before.c_str());

    EXPECT_EQ(listed, 0);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(output, "The element data type specified is not recognized\r\n");
    EXPECT_EQ(system.Calls(), "/enum {current}\n/set {current} nx bogus\n");
    EXPECT_EQ(onPath.Calls(), "");
}

TEST(Bcdedit, TheListingItPrintsReadsBackAsTheOptions)
{
    StandIn system(SystemFolder(), "/enum {current}|0|\\nWindows Boot Loader\\n-------------------\\n"
                                   "identifier              {current}\\nrecoveryenabled         No\\n"
                                   "bootmenupolicy          Standard\\n\n"
                                   "/enum {bootmgr}|0|\\nWindows Boot Manager\\n--------------------\\n"
                                   "identifier              {bootmgr}\\ndisplaybootmenu         Yes\\n"
                                   "timeout                 10\\n\n");
    ASSERT_TRUE(system.Placed());
    // ReadBootOptions needs both listings: the loader's entries come from {current}, while
    // displaybootmenu and timeout stand under {bootmgr}.
    std::string current, manager;
    ASSERT_EQ(service::RunBcdedit({"/enum", "{current}"}, current), 0);
    ASSERT_EQ(service::RunBcdedit({"/enum", "{bootmgr}"}, manager), 0);
    EXPECT_EQ(service::ReadBootOptions(current, manager), (service::BootOptions{true, true}));
}

TEST(Bcdedit, NoProgramThereIsAFailureNotAHang)
{
    // Clears away a program left in the prefix by an earlier run. The result is ignored because
    // having no file there is the usual case.
    DeleteFileA((SystemFolder() + "\\bcdedit.exe").c_str());
    std::string output = "left over";
    EXPECT_EQ(service::RunBcdedit({"/enum"}, output), -1);
    EXPECT_EQ(output, "");
}

}  // namespace
