#pragma once

#include "platform/SessionLink.h"

#include <lo/lo.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessiro::test {

// A session manager of our own for tests: a liblo UDP server on the loopback that records what
// a client sends and answers from the same socket, the way a real manager does.
class FakeNsmServer {
public:
    FakeNsmServer();
    ~FakeNsmServer();
    FakeNsmServer(const FakeNsmServer&) = delete;
    FakeNsmServer& operator=(const FakeNsmServer&) = delete;

    bool ok() const { return server_ != nullptr; }
    // osc.udp://127.0.0.1:PORT/ for NSM_URL.
    std::string url() const;

    // Waits for the next message with this path (those before it are kept in seen()); absent
    // after the time-out.
    std::optional<OscMessage> waitFor(const std::string& path, double timeoutSeconds = 15);
    // The same for the next message that `wanted` accepts.
    std::optional<OscMessage> waitFor(const std::function<bool(const OscMessage&)>& wanted,
                                      double timeoutSeconds = 15);
    // Every message received so far, in order.
    const std::vector<OscMessage>& seen() const { return seen_; }
    // Sends to the client that spoke last.
    void send(const std::string& path, const std::vector<OscArgument>& arguments);
    // Forgets the client (a new process will announce itself).
    void forgetClient();

private:
    static int onMessage(const char* path, const char* types, lo_arg** argv, int argc,
                         lo_message message, void* self);

    lo_server server_ = nullptr;
    lo_address client_ = nullptr;
    std::deque<OscMessage> pending_;
    std::vector<OscMessage> seen_;
};

} // namespace tessiro::test
