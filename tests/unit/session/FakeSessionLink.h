#pragma once

#include "platform/SessionLink.h"

#include <string>
#include <vector>

namespace tessiro::test {

// A session manager's line in memory: what Tessiro sent, and messages the test delivers as if
// they came from the manager (or from someone else).
class FakeSessionLink final : public SessionLink {
public:
    static constexpr const char* managerAddress = "127.0.0.1:7000";

    std::string manager() const override { return managerAddress; }
    bool send(const std::string& path, const std::vector<OscArgument>& arguments) override {
        sent.push_back({path, arguments, {}});
        return reachable;
    }
    void setReceiver(std::function<void(const OscMessage&)> r) override { receiver = std::move(r); }

    void deliver(std::string path, std::vector<OscArgument> arguments,
                 std::string sender = managerAddress) {
        if (receiver) receiver({std::move(path), std::move(arguments), std::move(sender)});
    }
    // The paths sent since the last call.
    std::vector<std::string> takePaths() {
        std::vector<std::string> paths;
        for (size_t i = taken; i < sent.size(); ++i)
            paths.push_back(sent[i].path);
        taken = sent.size();
        return paths;
    }
    const OscMessage& last() const { return sent.back(); }

    std::vector<OscMessage> sent;
    bool reachable = true;
    std::function<void(const OscMessage&)> receiver;

private:
    size_t taken = 0;
};

} // namespace tessiro::test
