/*
 * Checks which data folder the service keeps, makes or puts aside, judged from facts passed in, so
 * no real folder is needed. A second test covers the name a folder gets when it is put aside.
 */
#include "service/data_folder_rules.h"

#include <gtest/gtest.h>

namespace service {
namespace {

using Owner = FolderOwner;
using Verdict = FolderVerdict;

struct Case {
    const char* what;
    FolderFacts facts;
    Verdict verdict;
};

// The flags say, in order, whether something is there, whether it is a folder and whether it is a
// link. A good owner does not make up for a link or a plain file.
const Case kCases[] = {
    {"nothing there", {false, false, false, Owner::Unknown}, Verdict::Make},
    {"made by SYSTEM", {true, true, false, Owner::System}, Verdict::Use},
    {"made by Administrators", {true, true, false, Owner::Administrators}, Verdict::Use},
    {"made by a user in advance", {true, true, false, Owner::Other}, Verdict::SetAside},
    {"owner unreadable", {true, true, false, Owner::Unknown}, Verdict::SetAside},
    {"a junction owned by Administrators", {true, true, true, Owner::Administrators}, Verdict::SetAside},
    {"a symbolic link to a file", {true, false, true, Owner::System}, Verdict::SetAside},
    {"a plain file in its place", {true, false, false, Owner::System}, Verdict::SetAside},
};

TEST(DataFolderRules, OnlyAFolderOfSystemOrAdministratorsIsKept)
{
    for (const Case& c : kCases) {
        const FolderJudgement j = JudgeDataFolder(c.facts);
        EXPECT_EQ(j.verdict, c.verdict) << c.what;
        // The event log says why a folder went aside, and only then.
        EXPECT_EQ(j.reason.empty(), c.verdict != Verdict::SetAside) << c.what << ": " << j.reason;
    }
}

TEST(DataFolderRules, AsideNameSortsByTimeBesideTheFolder)
{
    EXPECT_EQ(AsideName("C:\\ProgramData\\Vardex", 2026, 12, 7, 9, 5, 3),
              "C:\\ProgramData\\Vardex.old-20261207-090503");
    // Fixed-width, zero-padded parts make text order equal time order: 20260131 sorts before
    // 20260201.
    EXPECT_LT(AsideName("V", 2026, 1, 31, 23, 59, 59), AsideName("V", 2026, 2, 1, 0, 0, 0));
}

}  // namespace
}  // namespace service
