#pragma once

#include "integration/support/DummyJackServer.h"

#include <memory>
#include <string>
#include <vector>

namespace tessiro {

// The private PipeWire of scripts/pipewire-private.sh ("Test Sink", a null sink) for tests that
// run under pw-jack: the test run's own when TESSIRO_TEST_PIPEWIRE names it, else one that
// lives as long as this object (so that a test run by hand never touches the user's PipeWire).
// Make it before any JACK client of the process opens: it points PipeWire's libjack at itself.
class PrivatePipeWire {
public:
    PrivatePipeWire();
    ~PrivatePipeWire();
    PrivatePipeWire(const PrivatePipeWire&) = delete;
    PrivatePipeWire& operator=(const PrivatePipeWire&) = delete;

    // Why PipeWire tests cannot run in this process or on this machine; empty when they can.
    const std::string& unavailableReason() const { return unavailable_; }
    // What went wrong in starting it other than that; empty when it runs.
    const std::string& failure() const { return failure_; }

    // Ends pipewire and wireplumber as a crash would, and waits for them.
    bool stop();
    // Starts them again (unless they run) and waits until the sink is there.
    bool start();

    static constexpr const char* sinkName = "Test Sink";

private:
    // Runs the script with this command on our instance; its output (both streams) in `output`.
    int script(const std::string& command, std::string& output) const;

    std::string name_;
    bool own_ = false;
    std::string unavailable_;
    std::string failure_;
    std::vector<std::unique_ptr<ScopedEnv>> env_; // what our own instance's clients need
};

} // namespace tessiro
