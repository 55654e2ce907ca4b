#pragma once

#include "backends/jack/JackBackend.h"
#include "platform/MidiSystem.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessiro {

// MIDI endpoints over JACK MIDI. Sources are other clients' MIDI output ports, destinations
// their MIDI input ports; Tessiro's own ports are never listed. JACK merges whatever is
// connected to one port, so every connected source gets a Tessiro input port of its own
// ("midi_in_<tag>"), and every destination in use an output port connected to it alone
// ("midi_out_<n>"). Ports are made when first needed and kept while the client lives, so a
// refresh reconnects without registering ports again.
//
// An endpoint's display name is its JACK pretty-name when set, else its full port name
// ("client:port"): the short name alone is often just "midi_out" or "capture_1".
class JackMidiSystem final : public MidiSystem {
public:
    explicit JackMidiSystem(JackBackend& backend);
    ~JackMidiSystem() override;

    int createClient(std::function<void()> setupChanged) override;
    std::string describeStatus(int status) const override;
    int createInputPort() override;
    int createOutputPort() override;

    std::vector<MidiEndpoint> sources() override;
    std::vector<MidiEndpoint> destinations() override;

    int connectSource(std::size_t index, int tag) override;
    void disconnectAllSources() override;
    std::uint32_t destinationHandle(std::size_t index) override;

    void dispose() override;

    // The unique ID of the endpoint with this full port name, the same after re-plugging:
    // FNV-1a of the name, never 0 and never the computer keyboard's ID.
    static std::int32_t uniqueIDForPort(std::string_view fullName);

private:
    struct InputPort {
        int tag = 0;
        jack_port_t* port = nullptr;
    };
    struct OutputPort {
        std::string destination;
        jack_port_t* port = nullptr;
    };
    struct Connection {
        std::string source; // full port name
        int tag = 0;
        bool operator==(const Connection&) const = default;
    };

    // The backend's client; open = false never opens one. Forgets ports of an earlier client.
    jack_client_t* client(bool open);
    std::vector<MidiEndpoint> listEndpoints(unsigned long flags, std::vector<std::string>& names);
    jack_port_t* inputPortFor(jack_client_t* client, int tag);
    void publishPorts();

    JackBackend& backend_;
    std::uint64_t generation_ = 0;
    std::vector<std::string> sourceNames_;      // of the last sources() list
    std::vector<std::string> destinationNames_; // of the last destinations() list
    std::vector<InputPort> inputs_;
    std::vector<OutputPort> outputs_; // destination handle = position + 1
    // A refresh disconnects everything and connects again; connections that come back unchanged
    // are kept instead, so no message (a note-off above all) is lost in between.
    std::vector<Connection> connected_;
    std::vector<Connection> stale_;
    void drop(const Connection& connection);
};

} // namespace tessiro
