/*
 * Finds the data folder, establishes who owns it and readies it for use. PrepareDataFolder runs
 * the sequence: gather facts through the examiner, have JudgeDataFolder decide, rename an
 * unsuitable folder, create or secure the right one, then see to the settings file. A step that
 * the later ones rely on ends the sequence when it fails, and the returned record shows how far it
 * came.
 */
#include "service/data_folder.h"

#include <windows.h>
#include <aclapi.h>

#include "common/names.h"
#include "platform/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/linkless_files.h"
#include "platform/win32/wide_text.h"

namespace service {

namespace {

// A null SID matches nothing, and neither does a known SID that cannot be built.
bool Is(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof known;
    return sid && CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}

bool IsOwnAccount(PSID sid)
{
    HANDLE opened = nullptr;
    if (!sid || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened))
        return false;
    const platform::OwnedHandle token(opened);
    // TOKEN_USER only points to its SID, which Windows places behind it in the same buffer, so
    // there must be room for both.
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    return GetTokenInformation(token.Get(), TokenUser, buffer, sizeof buffer, &size) &&
           EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

}  // namespace

std::string DataDirectory()
{
    const std::string common = platform::CommonAppDataDirectory();
    // The empty result must stay empty: with the folder name added it would look like a usable
    // path, and PrepareDataFolder stops only on an empty one.
    return common.empty() ? std::string() : common + names::kDataFolder + "\\";
}

bool SecurePrivateFile(const std::string& path, const platform::FolderSecurity& apply)
{
    return apply(path, kPrivateFileSecurity);
}

FolderOwner ReadOwner(const std::string& path)
{
    // The link's own descriptor, not its target's.
    const platform::OwnedHandle opened(
        CreateFileW(platform::Wide(path).c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!opened)
        return FolderOwner::Unknown;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(opened.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return FolderOwner::Unknown;
    // owner points into this descriptor, so it must stay allocated until the comparisons below are
    // done; owner itself is not freed.
    const platform::OwnedLocal held(descriptor);
    if (Is(owner, WinLocalSystemSid) || IsOwnAccount(owner))
        return FolderOwner::System;
    if (Is(owner, WinBuiltinAdministratorsSid))
        return FolderOwner::Administrators;
    return owner ? FolderOwner::Other : FolderOwner::Unknown;
}

FolderFacts ExamineFolder(const std::string& path)
{
    FolderFacts facts;
    // GetFileAttributes does not follow a link: its own attributes say it is one.
    const DWORD attributes = GetFileAttributesW(platform::Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return facts;
    facts.exists = true;
    facts.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.reparsePoint = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Read only once the path is known to exist; a failure here comes back as Unknown, which is
    // judged as a reason to set the folder aside.
    facts.owner = ReadOwner(path);
    return facts;
}

PreparedFolder PrepareDataFolder(const std::string& programDirectory, const std::string& dataDirectory,
                                 const FolderExaminer& examine, const platform::FolderSecurity& apply)
{
    PreparedFolder prepared;
    if (dataDirectory.empty())
        return prepared;
    // Without its separator the path names the folder itself. Left on, AsideName would turn
    // "C:\X\" into "C:\X\.old-...", a name inside the folder that is to be moved.
    const std::string folder = dataDirectory.substr(0, dataDirectory.size() - 1);
    const FolderJudgement judged = JudgeDataFolder(examine(folder));
    if (judged.verdict == FolderVerdict::SetAside) {
        prepared.setAside = true;
        prepared.reason = judged.reason;
        SYSTEMTIME now{};
        GetLocalTime(&now);
        // The move is made without flags, so it fails if the name is already taken. The early
        // return then leaves setAside true, asideTo empty and secured false, and the folder in
        // place is not used.
        const std::string aside =
            AsideName(folder, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
        // A link is renamed itself, never what it points to.
        if (!MoveFileExW(platform::Wide(folder).c_str(), platform::Wide(aside).c_str(), 0))
            return prepared;
        prepared.asideTo = aside;
    }
    // Comes before the copy below, so that the settings file is placed only in a folder that
    // already has its access list.
    prepared.secured = platform::MakeSecuredFolder(folder, kDataFolderSecurity, apply);
    if (!prepared.secured)
        return prepared;
    // A first start after an installation that left the file beside the program.
    platform::FileSystem& files = platform::LinklessFiles();
    // An existing settings file is never replaced by the one beside the program. The attributes
    // are asked for again after the copy, since there may have been nothing to copy.
    const std::string settings = dataDirectory + names::kSettingsFile;
    if (files.GetAttributes(settings) == platform::kInvalidAttributes)
        files.CopyOver(programDirectory + names::kSettingsFile, settings);
    // Its password hashes are for the service alone: users get the file through it.
    if (files.GetAttributes(settings) != platform::kInvalidAttributes)
        SecurePrivateFile(settings, apply);
    return prepared;
}

}  // namespace service
