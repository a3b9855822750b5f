// One session's state pipe, server side: one instance, made as the name's first and kept from
// Start to Stop, one client at a time. Only the copy the service started is answered (its
// start order and the answers to its password checks) and heard (its state lines and
// heartbeat); any other client is dropped before a byte is read, so a stranger that connects
// and stays silent holds nothing, and a client that sends a line no copy sends is dropped too.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/win32/handles.h"
#include "service/protocol.h"

namespace service {

class SessionPipe {
public:
    // The start order for a client process, or none when it is not the copy the service
    // started. Called on the pipe's thread.
    using Admit = std::function<std::optional<StartOrder>(unsigned long processId)>;
    // A state line of an admitted client.
    using Hear = std::function<void(unsigned long processId, const ClientReport& report)>;
    // A password an admitted client asks about; the answer is written back to it. May take
    // as long as a hash does: the pipe's thread waits, the client waits for the line.
    using Check = std::function<CheckAnswer(unsigned long processId, const std::string& typed)>;
    // Its alive line; and, for answered, a line the service wrote it (its start order, a
    // check's answer).
    using Sign = std::function<void(unsigned long processId)>;
    // How long the client's account has left today, after granting grantMinutes more (0: none
    // asked). A grant reaches it only right after this pipe answered Administrator to a check.
    using TimeLeft = std::function<std::int64_t(unsigned long processId, int grantMinutes)>;

    // sddl: the pipe's access list, as a security-descriptor string.
    SessionPipe(std::string name, std::string sddl, Admit admit, Hear hear, Check check, Sign alive, Sign answered,
                TimeLeft timeLeft);
    ~SessionPipe();
    SessionPipe(const SessionPipe&) = delete;
    SessionPipe& operator=(const SessionPipe&) = delete;

    void Start();
    // Ends the wait for a client or for the client's next line, and joins the thread.
    void Stop();

private:
    void Serve();

    const std::string name_;
    const std::string sddl_;
    const Admit admit_;
    const Hear hear_;
    const Check check_;
    const Sign alive_;
    const Sign answered_;
    const TimeLeft timeLeft_;
    platform::OwnedHandle stop_;
    std::thread thread_;
};

}  // namespace service
