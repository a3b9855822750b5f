// vardex.exe's line to the Vardex service, where one runs: at start it learns what the service
// asks of a copy started after a kill (lock at once, the hours' grace left), and from then on it
// reports its state. Without the service every call does nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/win32/handles.h"
#include "service/protocol.h"

namespace service {

// The Vardex service is registered with the service manager: it, not the setup, starts the
// program in each session.
bool ServiceInstalled();

class ServiceLink {
public:
    // Connects to this session's pipe, waiting at most timeoutMs for it to be free or for the
    // service to make it. server: the process that must serve the pipe (the service that
    // started this copy), 0 for whichever does; an order from any other is not taken.
    explicit ServiceLink(unsigned long server = 0, DWORD timeoutMs = 2000);
    ServiceLink(const ServiceLink&) = delete;
    ServiceLink& operator=(const ServiceLink&) = delete;

    bool Connected() const { return static_cast<bool>(pipe_); }
    // What the service asked of this copy; nothing asked without the service.
    const StartOrder& Order() const { return order_; }
    // Sends the state when it differs from the last one sent.
    void Report(const ClientReport& report);
    // The heartbeat line, every time.
    void Alive();
    // Asks the service to check a typed password and waits for its answer (a hash's time);
    // none when there is no service or it did not answer. Any thread; one exchange at a time.
    std::optional<CheckAnswer> Check(const std::string& typed);
    // How long this account has left today as the service judges it, after granting
    // grantMinutes more (0: none; the service grants only right after it answered the
    // administrator's password); -1 for no end. None without the service.
    std::optional<std::int64_t> TimeLeft(int grantMinutes = 0);

private:
    // Called with the mutex held.
    bool Send(const std::string& line);

    // Held for each exchange: a synchronous pipe handle does one call at a time anyway.
    std::mutex mutex_;
    platform::OwnedHandle pipe_;
    StartOrder order_;
    std::string lastSent_;
};

}  // namespace service
