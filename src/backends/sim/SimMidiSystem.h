#pragma once

#include "backends/sim/SimEventLog.h"
#include "platform/AudioSystem.h"
#include "platform/MidiSystem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tessiro {

// One scripted endpoint.
struct SimMidiEndpoint {
    MidiEndpoint endpoint;
    int connectStatus = 0; // non-zero: connecting this source fails with this status
};

// MIDI endpoints the test scripts. Messages from sources reach the host with the audio cycle
// (SimAudioSystem::runCycle), tagged as the host connected them; messages to destinations are
// recorded by the MidiOutputWriter side.
class SimMidiSystem final : public MidiSystem, public MidiOutputWriter {
public:
    // Scripting: change the lists, then triggerSetupChange() as the system would.
    std::vector<SimMidiEndpoint> scriptedSources;
    std::vector<SimMidiEndpoint> scriptedDestinations;
    int clientStatus = 0;
    std::string statusWords; // describeStatus() answers this for any status
    int inputPortStatus = 0;
    int outputPortStatus = 0;
    void triggerSetupChange();

    // What the host did.
    struct Connection {
        std::size_t index = 0;
        int tag = 0;
        MidiEndpoint endpoint;
    };
    std::vector<Connection> connections; // current ones, in the order made
    int createClientCalls = 0;
    int createInputPortCalls = 0;
    int createOutputPortCalls = 0;
    int disconnectAllCalls = 0;
    bool disposed = false;
    // The destination a handle stands for; absent for 0 and stale handles.
    std::optional<MidiEndpoint> destinationForHandle(std::uint32_t handle) const;

    struct SentMessage {
        std::uint32_t destination = 0;
        std::uint32_t frame = 0;
        std::array<std::uint8_t, 3> bytes{};
        std::size_t length = 0;
    };
    std::vector<SentMessage> sent() const { return sent_.entries(); }
    void clearSent() { sent_.clear(); }

    // MidiSystem.
    int createClient(std::function<void()> setupChanged) override;
    std::string describeStatus(int) const override { return statusWords; }
    int createInputPort() override;
    int createOutputPort() override;
    std::vector<MidiEndpoint> sources() override;
    std::vector<MidiEndpoint> destinations() override;
    int connectSource(std::size_t index, int tag) override;
    void disconnectAllSources() override;
    std::uint32_t destinationHandle(std::size_t index) override;
    void dispose() override;

    // MidiOutputWriter. Render thread: never blocks or allocates.
    void write(std::uint32_t destination, std::uint32_t frame, const std::uint8_t* bytes,
               std::size_t length) noexcept override;

    static constexpr int noSuchEndpointStatus = -10832;

private:
    std::function<void()> setupChanged_;
    std::vector<SimMidiEndpoint> listedSources_;
    std::vector<SimMidiEndpoint> listedDestinations_;
    std::uint32_t destinationGeneration_ = 0; // handles of older lists go stale
    SimEventLog<SentMessage, 4096> sent_;
};

} // namespace tessiro
