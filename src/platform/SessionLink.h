#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace tessiro {

// One OSC argument: i, f or s.
using OscArgument = std::variant<std::int32_t, float, std::string>;

struct OscMessage {
    std::string path;
    std::vector<OscArgument> arguments;
    // Where it came from, as "host:port" with a numeric host.
    std::string sender;
};

// The line to a session manager: OSC messages over one socket, sent to the manager's address
// and received from anyone (the caller checks the sender). Main thread.
class SessionLink {
public:
    virtual ~SessionLink() = default;

    // The manager's address as "host:port" with a numeric host, as senders are given.
    virtual std::string manager() const = 0;
    // False when the message could not be sent.
    virtual bool send(const std::string& path, const std::vector<OscArgument>& arguments) = 0;
    // Main thread: runs for every message that arrives.
    virtual void setReceiver(std::function<void(const OscMessage&)> receiver) = 0;
};

} // namespace tessiro
