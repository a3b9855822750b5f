// VardexService run as Windows runs it: registered with the service manager, started as
// LocalSystem, starting the real vardex.exe on the interactive desktop and answering a kill.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "service/service_names.h"
#include "tests/e2e/vardex_driver.h"

namespace {

using namespace e2e;

// The copy of vardex.exe that shows our hidden configuration window, and its process.
DWORD RunningVardex()
{
    HWND window = FindWindowA(kFormClass, kTitle);
    DWORD process = 0;
    if (window)
        GetWindowThreadProcessId(window, &process);
    return process;
}

void Kill(DWORD process)
{
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process)) {
        TerminateProcess(h, 9);
        WaitForSingleObject(h, kWaitMs);
        CloseHandle(h);
    }
}

class ServiceTest : public VardexTest {
protected:
    void SetUp() override
    {
        VardexTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(CopyFileA(WindowsPath(VARDEX_SERVICE_PATH).c_str(), dir_.File("VardexService.exe").c_str(),
                              FALSE));
        manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager_, nullptr) << GetLastError();
        const std::string binary = "\"" + dir_.File("VardexService.exe") + "\"";
        service_ = CreateServiceA(manager_, service::kServiceName, "Vardex", SERVICE_ALL_ACCESS,
                                  SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                  binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(service_, nullptr) << "CreateService: error " << GetLastError();
        ASSERT_TRUE(StartServiceA(service_, 0, nullptr)) << "StartService: error " << GetLastError();
    }

    void TearDown() override
    {
        if (service_) {
            SERVICE_STATUS status{};
            ControlService(service_, SERVICE_CONTROL_STOP, &status);
            WaitFor([&] { return QueryServiceStatus(service_, &status) && status.dwCurrentState == SERVICE_STOPPED; });
            DeleteService(service_);
            CloseServiceHandle(service_);
        }
        if (manager_)
            CloseServiceHandle(manager_);
        // The service leaves the copies it started running when it stops.
        for (DWORD process = RunningVardex(); process != 0; process = RunningVardex())
            Kill(process);
        VardexTest::TearDown();
    }

    DWORD WaitForVardex(DWORD notThis = 0)
    {
        DWORD found = 0;
        WaitFor([&] {
            found = RunningVardex();
            return found != 0 && found != notThis;
        });
        return found == notThis ? 0 : found;
    }

    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
};

TEST_F(ServiceTest, StartsVardexOnTheDesktopAndStartsItAgainWhenKilled)
{
    const DWORD first = WaitForVardex();
    ASSERT_NE(first, 0u) << "the service started no vardex.exe on this desktop";
    EXPECT_TRUE(MutexExists("Vdxmu01"));
    // It runs as the session's user on the session's desktop: its tray icon and hidden window
    // are on ours.
    DWORD session = 0, ours = 0;
    ProcessIdToSessionId(first, &session);
    ProcessIdToSessionId(GetCurrentProcessId(), &ours);
    EXPECT_EQ(session, ours);

    for (int kill = 1; kill <= 3; ++kill) {
        const DWORD before = RunningVardex();
        Kill(before);
        const DWORD after = WaitForVardex(before);
        ASSERT_NE(after, 0u) << "not started again after kill " << kill;
        EXPECT_EQ(ShownWindow(after, kLockScreenClass), nullptr) << "killed unlocked, it came back locked";
    }
}

TEST_F(ServiceTest, AnotherProcessOnThePipeIsRefused)
{
    ASSERT_NE(WaitForVardex(), 0u);
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    const std::string name = service::PipeName(session);
    // While the started copy holds the pipe's one instance nobody else reaches it; whoever gets
    // through reads nothing, as the service answers only the copy it started.
    HANDLE pipe = INVALID_HANDLE_VALUE;
    WaitFor([&] {
        pipe = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        return pipe != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY;
    }, 3000);
    if (pipe == INVALID_HANDLE_VALUE)
        return;
    char buffer[64];
    DWORD read = 0;
    EXPECT_FALSE(ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
        << "a stranger was answered: " << std::string(buffer, read);
    CloseHandle(pipe);
}

}  // namespace
