// vardex.exe's end of the settings pipe against a program that made a pipe of that name while
// the service does not run: it is told nothing, not even a typed password.
#include "service/client/settings_client.h"
#include "common/names.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "service/protocol.h"

namespace {

TEST(SettingsClient, APipeNotServedByTheServiceIsToldNothing)
{
    HANDLE squatter =
        CreateNamedPipeA(names::kSettingsPipe, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(squatter, INVALID_HANDLE_VALUE) << GetLastError();
    std::string heard;
    bool connected = false;
    std::thread listener([&] {
        // ERROR_NO_DATA: the client came and went before this call.
        connected = ConnectNamedPipe(squatter, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED ||
                    GetLastError() == ERROR_NO_DATA;
        // One request, as the service reads it; a client that sent none ends the read.
        char buffer[4096];
        DWORD read = 0;
        for (bool more = true; more;) {
            more = !ReadFile(squatter, buffer, sizeof buffer, &read, nullptr) && GetLastError() == ERROR_MORE_DATA;
            heard.append(buffer, read);
        }
        const char answer[] = "DONE\n";
        DWORD written = 0;
        WriteFile(squatter, answer, sizeof answer - 1, &written, nullptr);
    });
    const service::Request save{service::RequestKind::Save, "", "[alice]\r\nLockPwd=typed secret\r\n"};
    EXPECT_THROW(service::SendSettingsRequest(service::FormatRequest(save)), std::runtime_error);
    listener.join();
    CloseHandle(squatter);
    EXPECT_TRUE(connected) << "the client did not even reach the pipe: the check was not tried";
    EXPECT_EQ(heard.find("typed secret"), std::string::npos) << heard;
    EXPECT_TRUE(heard.empty()) << heard;
}

}  // namespace
