/*
 * Works out where an installed Vardex keeps its files, reads back what the setup left there, and
 * clears it away again. Folder helpers ask Windows for a base directory at each call, and the file
 * helpers build on them. The readers copy shortcuts, registry values and service facts into plain
 * structs and close what they opened, so a failed query shows up as a default or a marker. For
 * processes, the ids from ProcessesWhere feed EndAll, while StartProgram hands out an open handle
 * that Finish must close.
 */
#include "tests/e2e/installation.h"

#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include "common/names.h"
#include "platform/win32/wide_text.h"

namespace e2e {

// A namespace-scope const array is private to its source file by default; the extern declarations
// in the header are what let the tests link to these two.
const char* const kMenuLinks[] = {"Vardex.lnk", "Vardex User Guide.lnk"};
const char* const kSafeBootKeys[] = {"SYSTEM\\CurrentControlSet\\Control\\SafeBoot\\Minimal\\VardexService",
                                     "SYSTEM\\CurrentControlSet\\Control\\SafeBoot\\Network\\VardexService"};

std::string ProgramDir()
{
    char dir[MAX_PATH] = {};
    GetEnvironmentVariableA("ProgramFiles", dir, sizeof dir);
    return std::string(dir) + "\\Vardex";
}
std::string Installed(const std::string& file) { return ProgramDir() + "\\" + file; }
std::string DataDir()
{
    char dir[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, dir);
    return std::string(dir) + "\\Vardex";
}
std::string InData(const std::string& file) { return DataDir() + "\\" + file; }

void RemoveFile(const std::string& path)
{
    // DeleteFileA refuses a read-only file, so the attribute goes first. Both results are ignored,
    // which makes a missing file a no-op.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

void RemoveDataFolder()
{
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA(InData("*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Skips "." and "..", which the search reports as directories, and any real subfolder
            // too.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                RemoveFile(InData(found.cFileName));
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Succeeds only on an empty folder, and the search handle had to be closed first because it
    // keeps the folder in use.
    RemoveDirectoryA(DataDir().c_str());
}
std::string ScreenSaverFile()
{
    char dir[MAX_PATH] = {};
    GetSystemDirectoryA(dir, sizeof dir);
    return std::string(dir) + "\\SSVardex.scr";
}

std::string MenuDir()
{
    char dir[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, dir);
    return std::string(dir) + "\\Vardex";
}

Link ReadLink(const std::string& path)
{
    Link link;
    IShellLinkA* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shellLink))))
        return link;
    IPersistFile* file = nullptr;
    // The same shell object seen through its file interface: Load fills it, and the shellLink
    // getters below then read what was loaded.
    if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        const std::wstring wide(path.begin(), path.end());
        if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ))) {
            char text[MAX_PATH] = {};
            link.read = SUCCEEDED(shellLink->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH));
            link.target = text;
            // The buffer is shared by three getters; emptied first, a getter that fails yields an
            // empty field and not the previous one's text.
            text[0] = 0;
            shellLink->GetArguments(text, sizeof text);
            link.arguments = text;
            text[0] = 0;
            shellLink->GetWorkingDirectory(text, sizeof text);
            link.directory = text;
        }
        file->Release();
    }
    shellLink->Release();
    return link;
}

// Null when the key cannot be opened for whatever reason; otherwise the caller owns the handle and
// must close it.
HKEY OpenMachineKey(const char* path, REGSAM access)
{
    HKEY key = nullptr;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access, &key) == ERROR_SUCCESS ? key : nullptr;
}
bool KeyExists(const char* path)
{
    HKEY key = OpenMachineKey(path);
    if (key)
        RegCloseKey(key);
    return key != nullptr;
}

// Empty when the process cannot be opened or queried, so a predicate comparing full paths simply
// does not match it.
std::string ImageOf(DWORD id)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    char path[MAX_PATH] = {};
    DWORD size = sizeof path;
    if (process) {
        QueryFullProcessImageNameA(process, 0, path, &size);
        CloseHandle(process);
    }
    return path;
}

std::vector<DWORD> ProcessesWhere(bool (*matches)(const std::string& exeName, const std::string& image))
{
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    // Process32First fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof entry;
    // The test's own id is ruled out before the predicate runs, so passing the result to EndAll
    // cannot end the test itself.
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID != GetCurrentProcessId() &&
            matches(platform::Narrow(entry.szExeFile), ImageOf(entry.th32ProcessID)))
            found.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return found;
}

void EndAll(const std::vector<DWORD>& ids)
{
    for (DWORD id : ids) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (!process)
            continue;
        TerminateProcess(process, 99);
        // Termination is only begun by the call above. Waiting for it, which needs the SYNCHRONIZE
        // right, lets callers delete the program file afterwards.
        WaitForSingleObject(process, kWaitMs);
        CloseHandle(process);
    }
}

Process StartProgram(const std::string& path, const std::string& arguments, const std::string& directory)
{
    // The quotes keep a path with spaces as one argument: C:\A B\x.exe with /q becomes "C:\A
    // B\x.exe" /q.
    std::string commandLine = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    Process run;
    // An empty directory becomes null, so the child starts in the test's current directory. On
    // failure the returned Process has a null handle, which Finish accepts.
    if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &si, &pi)) {
        ADD_FAILURE() << "CreateProcess " << commandLine << ": error " << GetLastError();
        return run;
    }
    CloseHandle(pi.hThread);
    run.process = pi.hProcess;
    run.id = pi.dwProcessId;
    return run;
}

DWORD Finish(Process& run, DWORD limitMs)
{
    if (!run.process)
        return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    WaitFor([&] { return WaitForSingleObject(run.process, 0) == WAIT_OBJECT_0; }, limitMs);
    // Read before any termination: a run that exits with 0 in time returns 0, while one still
    // running returns STILL_ACTIVE (259), not the 99 it is then ended with.
    GetExitCodeProcess(run.process, &code);
    if (code == STILL_ACTIVE) {
        TerminateProcess(run.process, 99);
        WaitForSingleObject(run.process, kWaitMs);
    }
    CloseHandle(run.process);
    // A second Finish on the same run returns at once instead of using a closed handle.
    run.process = nullptr;
    return code;
}

ServiceFacts QueryService()
{
    ServiceFacts facts;
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE found =
        manager ? OpenServiceA(manager, names::kServiceName, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS) : nullptr;
    if (found) {
        facts.exists = true;
        DWORD size = 0;
        // Called without a buffer only to learn the size needed, since the strings are stored
        // behind the structure in the same block.
        QueryServiceConfigA(found, nullptr, 0, &size);
        std::vector<BYTE> buffer(size ? size : 1);
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
        if (size && QueryServiceConfigA(found, config, size, &size)) {
            facts.startType = config->dwStartType;
            // These pointers lead into the buffer, so the text is copied out before it goes.
            facts.binary = config->lpBinaryPathName ? config->lpBinaryPathName : "";
            facts.account = config->lpServiceStartName ? config->lpServiceStartName : "";
        }
        SERVICE_STATUS status{};
        if (QueryServiceStatus(found, &status))
            facts.state = status.dwCurrentState;
        CloseServiceHandle(found);
    }
    if (manager)
        CloseServiceHandle(manager);
    return facts;
}
void RemoveService()
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE found = manager ? OpenServiceA(manager, names::kServiceName, SERVICE_ALL_ACCESS) : nullptr;
    if (found) {
        SERVICE_STATUS status{};
        ControlService(found, SERVICE_CONTROL_STOP, &status);
        // The stop request returns before the service has stopped. One that was not running
        // refuses the request, but this check then sees it as stopped at once. Deletion follows
        // even if the wait runs out.
        WaitFor([&] { return QueryServiceStatus(found, &status) && status.dwCurrentState == SERVICE_STOPPED; });
        DeleteService(found);
        CloseServiceHandle(found);
    }
    if (manager)
        CloseServiceHandle(manager);
}

// A null value name means the default value. Text that does not fit in 64 bytes, or a value that
// is not REG_SZ, also gives "<absent>".
std::string DefaultValueOf(const char* path)
{
    char value[64] = {};
    DWORD size = sizeof value;
    return RegGetValueA(HKEY_LOCAL_MACHINE, path, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS
               ? value
               : "<absent>";
}

std::string OurSid()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    BYTE buffer[256];
    DWORD size = 0;
    std::string sid;
    char* text = nullptr;
    // The buffer has room for the SID behind TOKEN_USER, because User.Sid points into it. The text
    // form is allocated by the conversion and freed with LocalFree; if either call fails the
    // result stays empty.
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}
namespace {
std::string PolicyKey() { return OurSid() + "\\" + service::kTaskManagerPolicyKey; }
}  // namespace

service::PolicyValue TaskManagerPolicy()
{
    service::PolicyValue value;
    BYTE data[64];
    DWORD type = 0;
    DWORD size = sizeof data;
    if (RegGetValueA(HKEY_USERS, PolicyKey().c_str(), service::kTaskManagerPolicyValue, RRF_RT_ANY | RRF_NOEXPAND,
                     &type, data, &size) == ERROR_SUCCESS) {
        value.present = true;
        value.type = type;
        // Keeps the raw bytes with the terminating null: a REG_SZ "0" is stored as two bytes. With
        // type and expansion untouched, the value can be compared or written back exactly.
        value.data.assign(reinterpret_cast<char*>(data), size);
    }
    return value;
}
void SetTaskManagerPolicy(const service::PolicyValue& value)
{
    // Absence is a state to restore as well, so a value read as not present is put back by
    // deleting it.
    if (!value.present) {
        RegDeleteKeyValueA(HKEY_USERS, PolicyKey().c_str(), service::kTaskManagerPolicyValue);
        return;
    }
    RegSetKeyValueA(HKEY_USERS, PolicyKey().c_str(), service::kTaskManagerPolicyValue, value.type, value.data.data(),
                    static_cast<DWORD>(value.data.size()));
}

std::string SystemFolder()
{
    char dir[MAX_PATH] = {};
    GetSystemDirectoryA(dir, sizeof dir);
    return dir;
}

}  // namespace e2e
