#pragma once

#include "backends/jack/JackBackend.h"
#include "platform/AudioSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessiro {

// The started captures, handed to the process thread as one set. Main thread.
class JackInputSet {
public:
    explicit JackInputSet(JackBackend& backend) : backend_(backend) {}
    struct Entry {
        const void* owner = nullptr;
        std::uint64_t generation = 0; // ports belong to one client
        JackInputs::Input input;
    };
    void add(Entry entry);
    // Returns once the process thread no longer hands input to that owner.
    void remove(const void* owner);

private:
    void publish();
    JackBackend& backend_;
    std::vector<Entry> entries_;
};

// A capture of one input device: two Tessiro input ports connected to the chosen capture
// ports of the device. Main thread.
class JackInputStream final : public InputStream {
public:
    // Null with the failed step when the server is away, the ports cannot be made or the
    // device has no capture ports.
    static std::unique_ptr<JackInputStream> open(JackBackend& backend, JackInputSet& set,
                                                 std::vector<std::string> capturePorts,
                                                 InputOpenFailure& failure, int& status);
    ~JackInputStream() override;

    int readFormat(InputFormat& format) override;
    std::uint32_t maximumFrames() override;
    int setReceiver(int leftChannel, int rightChannel, InputReceiver& receiver) override;
    int start() override;
    void stop() override;

private:
    JackInputStream(JackBackend& backend, JackInputSet& set) : backend_(backend), set_(set) {}
    bool sameClient() const;
    void disconnect();

    JackBackend& backend_;
    JackInputSet& set_;
    std::uint64_t generation_ = 0;
    std::vector<std::string> capture_;
    jack_port_t* ports_[2] = {nullptr, nullptr};
    std::string sources_[2];
    InputReceiver* receiver_ = nullptr;
    std::vector<std::pair<std::string, std::string>> connections_;
    bool started_ = false;
};

} // namespace tessiro
