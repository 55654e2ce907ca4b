#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

struct MidiEndpoint {
    std::optional<std::int32_t> uniqueID;   // absent when it cannot be read
    std::optional<std::string> displayName; // absent when the endpoint has none
};

// MIDI client, ports and endpoints. Main thread. Received messages do not come through here:
// they arrive with the render cycle (AudioCycle::midi), tagged as connected below.
class MidiSystem {
public:
    virtual ~MidiSystem() = default;

    // Status 0 on success. The handler runs on the main thread once per setup change.
    virtual int createClient(std::function<void()> setupChanged) = 0;
    // A failure status in words a user understands; empty when there are none.
    virtual std::string describeStatus(int /*status*/) const { return {}; }
    virtual int createInputPort() = 0;
    virtual int createOutputPort() = 0;

    // In the system's order; stable during one refresh.
    virtual std::vector<MidiEndpoint> sources() = 0;
    virtual std::vector<MidiEndpoint> destinations() = 0;

    // Connects source number `index` of the last sources() list; its messages carry `tag`.
    // Status 0 when connected.
    virtual int connectSource(std::size_t index, int tag) = 0;
    virtual void disconnectAllSources() = 0;

    // Handle of destination `index` of the last destinations() list for MidiOutputWriter;
    // 0 when there is none. Valid until the next destinations() call.
    virtual std::uint32_t destinationHandle(std::size_t index) = 0;

    virtual void dispose() = 0;
};

} // namespace tessiro
