/*
 * Holds the decisions about the data folder apart from any file access: facts go in, and a verdict
 * with its reason comes out. The tests run in a fixed order and the first that applies decides.
 */
#include "service/data_folder_rules.h"

#include <cstdio>

namespace service {

FolderJudgement JudgeDataFolder(const FolderFacts& facts)
{
    if (!facts.exists)
        return {FolderVerdict::Make, {}};
    // A link is judged before its owner: what it points to is not the folder the service makes.
    if (facts.reparsePoint)
        return {FolderVerdict::SetAside, "it is a junction or symbolic link"};
    if (!facts.directory)
        return {FolderVerdict::SetAside, "it is a file, not a folder"};
    switch (facts.owner) {
    case FolderOwner::System:
    case FolderOwner::Administrators: return {FolderVerdict::Use, {}};
    case FolderOwner::Other:
        return {FolderVerdict::SetAside, "it is owned by an account other than SYSTEM or Administrators"};
    // Leaves the switch for the refusal below, so an unreadable owner is never taken for a good
    // one.
    case FolderOwner::Unknown: break;
    }
    return {FolderVerdict::SetAside, "its owner could not be read"};
}

std::string AsideName(const std::string& folder, int year, int month, int day, int hour, int minute, int second)
{
    char stamp[32];
    // Zero padding keeps each field's width, 7 minutes becoming 07, so the names of one folder
    // sort by time. The 15 characters and terminator fit easily.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", year, month, day, hour, minute, second);
    return folder + ".old-" + stamp;
}

}  // namespace service
