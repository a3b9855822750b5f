/*
 * Checks how two boot options, the disabled keys and the boot menu, are read from bcdedit's text,
 * turned into bcdedit arguments and carried as a short text over a pipe. Two helpers build a
 * loader entry and a boot manager entry in bcdedit's layout. ReadBootOptions combines both
 * entries, while FindBcdEntry picks a single entry out of a listing by its identifier. Nothing
 * here runs bcdedit: the tests compare strings and argument lists.
 */
#include "service/boot_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace service {
namespace {

// "bcdedit /enum {current}" as Windows 10 prints it, with the two values put in.
std::string LoaderListing(const std::string& policy, const std::string& recovery)
{
    // An empty argument leaves the whole element out, which is different from an element with an
    // empty value. Neighbours such as recoverysequence start like the wanted name, so a match on
    // part of a name could read the wrong value.
    return "\r\nWindows Boot Loader\r\n-------------------\r\n"
           "identifier              {current}\r\n"
           "device                  partition=C:\r\n"
           "path                    \\Windows\\system32\\winload.efi\r\n"
           "description             Windows 10\r\n"
           "locale                  en-US\r\n"
           "inherit                 {bootloadersettings}\r\n"
           "recoverysequence        {4c5c1b2e-0d1e-11ec-9a2b-c8d9d2b5e6f1}\r\n"
           "displaymessageoverride  Recovery\r\n" +
           (recovery.empty() ? "" : "recoveryenabled         " + recovery + "\r\n") +
           "isolatedcontext         Yes\r\n"
           "allowedinmemorysettings 0x15000075\r\n"
           "osdevice                partition=C:\r\n"
           "systemroot              \\Windows\r\n" +
           (policy.empty() ? "" : "bootmenupolicy          " + policy + "\r\n");
}

// displayorder runs over two lines, the second without a name, as bcdedit prints a list. The
// parser has to cope with such a continuation line.
std::string ManagerListing(const std::string& display)
{
    return "\r\nWindows Boot Manager\r\n--------------------\r\n"
           "identifier              {bootmgr}\r\n"
           "device                  partition=\\Device\\HarddiskVolume1\r\n"
           "description             Windows Boot Manager\r\n"
           "default                 {current}\r\n"
           "displayorder            {current}\r\n"
           "                        {4c5c1b30-0d1e-11ec-9a2b-c8d9d2b5e6f1}\r\n"
           "toolsdisplayorder       {memdiag}\r\n" +
           (display.empty() ? "" : "displaybootmenu         " + display + "\r\n") + "timeout                 30\r\n";
}

TEST(BootOptions, ReadBackFromWhatBcdeditShows)
{
    struct Case {
        const char* what;
        std::string policy, recovery, display;
        BootOptions expected;
    };
    // The keys count as disabled when the policy is standard and recovery is no, both together:
    // Legacy with No gives false, and so does Standard with recovery missing. The menu depends on
    // displaybootmenu alone. Letter case in the values does not matter.
    const Case cases[] = {
        {"Windows 10 as installed", "Standard", "Yes", "", {false, false}},
        {"keys disabled, menu shown", "Standard", "No", "Yes", {true, true}},
        {"the legacy F8 menu", "Legacy", "No", "No", {false, false}},
        {"recovery off alone", "Standard", "", "", {false, false}},
        {"Windows 7: no policy element", "", "No", "yes", {false, true}},
        {"lower case values", "standard", "no", "no", {true, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBootOptions(LoaderListing(c.policy, c.recovery), ManagerListing(c.display)), c.expected)
            << c.what;
}

TEST(BootOptions, TheEntryIsFoundByItsIdentifierAmongOthers)
{
    // "bcdedit /enum" of everything: the entry asked for is the one read, not the first.
    const std::string all = ManagerListing("No") +
                            "\r\nWindows Boot Loader\r\n-------------------\r\n"
                            "identifier              {abc}\r\n"
                            "bootmenupolicy          Standard\r\n"
                            "recoveryenabled         No\r\n" +
                            LoaderListing("Legacy", "Yes");
    EXPECT_EQ(FindBcdEntry(all, "{current}")["bootmenupolicy"], "Legacy");
    EXPECT_EQ(FindBcdEntry(all, "{abc}")["recoveryenabled"], "No");
    // The value on the name's own line is kept; the identifier on the continuation line below it
    // is not added.
    EXPECT_EQ(FindBcdEntry(all, "{bootmgr}")["displayorder"], "{current}");
    // {memdiag} does occur in the text, but as a value of toolsdisplayorder and not as an
    // identifier, so it names no entry.
    EXPECT_TRUE(FindBcdEntry(all, "{memdiag}").empty());
    // What bcdedit says without the rights to read, or with no such entry: nothing found, off.
    const std::string denied = "The boot configuration data store could not be opened.\r\nAccess is denied.\r\n";
    EXPECT_TRUE(FindBcdEntry(denied, "{current}").empty());
    EXPECT_EQ(ReadBootOptions(denied, ""), BootOptions{});
}

TEST(BootOptions, CommandsSetEachOptionBothWays)
{
    using Runs = std::vector<std::vector<std::string>>;
    // The order of the commands is compared too. The timeout is set along with the menu; the
    // second expectation, with the menu off, has no timeout command and so leaves that value as it
    // was.
    EXPECT_EQ(BootCommands({true, true}), (Runs{{"/set", "{current}", "bootmenupolicy", "standard"},
                                                {"/set", "{current}", "recoveryenabled", "no"},
                                                {"/set", "{bootmgr}", "displaybootmenu", "yes"},
                                                {"/timeout", "10"}}));
    EXPECT_EQ(BootCommands({false, false}), (Runs{{"/set", "{current}", "bootmenupolicy", "legacy"},
                                                  {"/set", "{current}", "recoveryenabled", "yes"},
                                                  {"/set", "{bootmgr}", "displaybootmenu", "no"}}));
}

TEST(BootOptions, PipeTextRoundTripsAndRejectsAnythingElse)
{
    for (const BootOptions& o :
         {BootOptions{false, false}, BootOptions{true, false}, BootOptions{false, true}, BootOptions{true, true}}) {
        // Starts with both fields opposite to the expected ones, so a parser that forgot to set
        // one of them would be caught.
        BootOptions read{!o.keysDisabled, !o.menu};
        ASSERT_TRUE(ParseBootOptions(FormatBootOptions(o), read)) << FormatBootOptions(o);
        EXPECT_EQ(read, o);
    }
    // The form is strict: both fields, in this order, with 0 or 1 and exactly one space between.
    for (const char* bad : {"", "keys=1", "keys=2 menu=0", "menu=0 keys=1", "keys=1 menu=0 ", "keys=1  menu=0"}) {
        // A rejected text must leave the caller's options alone. Starting from true and true, a
        // parser that had already stored menu=0 before giving up would show.
        BootOptions read{true, true};
        EXPECT_FALSE(ParseBootOptions(bad, read)) << bad;
        EXPECT_EQ(read, (BootOptions{true, true})) << bad;
    }
}

}  // namespace
}  // namespace service
