/*
 * Lists other clients' JACK MIDI ports as endpoints and connects them to ports of Tessiro's own.
 * Callers pick an endpoint by its position in the last sources() or destinations() list, so a
 * listing has to come before connectSource() or destinationHandle(). Ports are registered on first
 * use and published to JackProcess as a snapshot, which its process thread reads for input and
 * output. A refresh is disconnectAllSources() followed by connectSource() calls; the first only
 * sets the connections aside, so unchanged ones survive. Everything kept per port is tied to the
 * backend's client generation.
 */
#include "backends/jack/JackMidiSystem.h"

#include "backends/jack/JackQueries.h"
#include "backends/jack/JackTexts.h"
#include "platform/SharedTypes.h"
#include "util/Fnv1a.h"

#include <algorithm>
#include <climits>

namespace tessiro {

JackMidiSystem::JackMidiSystem(JackBackend& backend) : backend_(backend) {}

JackMidiSystem::~JackMidiSystem() {
    dispose();
}

std::int32_t JackMidiSystem::uniqueIDForPort(std::string_view fullName) {
    // The cast keeps all 32 bits, so hashes from 0x80000000 up give negative IDs.
    auto id = std::int32_t(fnv1a32(fullName));
    // 0 reads as "no ID" and keyboardSourceUID is the computer keyboard: fold both away.
    if (id == 0) return 1;
    // Moves a colliding hash one up, as a hash of 0 moves to 1 above; every other hash is used as
    // it is.
    if (id == keyboardSourceUID) return keyboardSourceUID + 1;
    return id;
}

jack_client_t* JackMidiSystem::client(bool open) {
    jack_client_t* client = open ? backend_.client() : backend_.currentClient();
    // Runs at the start of each operation that uses ports, so a port pointer of a closed client is
    // dropped before it can be passed to JACK. The name lists stay; they hold only strings.
    if (!client || backend_.generation() != generation_) {
        // The ports went with the client that made them.
        inputs_.clear();
        outputs_.clear();
        connected_.clear();
        stale_.clear();
        generation_ = backend_.generation();
    }
    return client;
}

int JackMidiSystem::createClient(std::function<void()> setupChanged) {
    // Installed before the client is opened, and kept when opening fails.
    backend_.setMidiSetupChangedHandler(std::move(setupChanged));
    return client(true) ? 0 : backend_.openStatus();
}

std::string JackMidiSystem::describeStatus(int status) const {
    return status & JackServerFailed ? jackTexts::serverNotRunning.str() : std::string();
}

int JackMidiSystem::createInputPort() {
    // Only makes sure there is a client. The actual ports depend on the tag or destination and are
    // registered by inputPortFor() and destinationHandle().
    return client(true) ? 0 : backend_.openStatus();
}

int JackMidiSystem::createOutputPort() {
    return client(true) ? 0 : backend_.openStatus();
}

std::vector<MidiEndpoint> JackMidiSystem::listEndpoints(unsigned long flags,
                                                        std::vector<std::string>& names) {
    // Cleared before the client is asked for, so after a failed listing no old index is accepted.
    names.clear();
    std::vector<MidiEndpoint> endpoints;
    jack_client_t* jack = client(true);
    if (!jack) return endpoints;
    for (std::string& name : jackPortNames(jack, JACK_DEFAULT_MIDI_TYPE, flags)) {
        if (backend_.isOwnPort(name)) continue; // no loops through Tessiro itself
        MidiEndpoint endpoint;
        endpoint.uniqueID = uniqueIDForPort(name);
        endpoint.displayName = jackPortPrettyName(jack, name).value_or(name);
        endpoints.push_back(std::move(endpoint));
        // Filled in step with endpoints, so index i means the same port in both. The move comes
        // last because the ID and the display name are made from the name.
        names.push_back(std::move(name));
    }
    return endpoints;
}

std::vector<MidiEndpoint> JackMidiSystem::sources() {
    // The flag is the other client's view: a port that is an output there is a source here.
    return listEndpoints(JackPortIsOutput, sourceNames_);
}

std::vector<MidiEndpoint> JackMidiSystem::destinations() {
    return listEndpoints(JackPortIsInput, destinationNames_);
}

jack_port_t* JackMidiSystem::inputPortFor(jack_client_t* jack, int tag) {
    auto it = std::find_if(inputs_.begin(), inputs_.end(),
                           [tag](const InputPort& p) { return p.tag == tag; });
    if (it != inputs_.end()) return it->port;
    std::string name = "midi_in_" + std::to_string(tag);
    jack_port_t* port =
        jack_port_register(jack, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!port) return nullptr;
    inputs_.push_back({tag, port});
    // The process thread reads only the published snapshot, so a new port delivers nothing until
    // this call.
    publishPorts();
    return port;
}

int JackMidiSystem::connectSource(std::size_t index, int tag) {
    jack_client_t* jack = client(false);
    if (!jack) return backend_.openStatus();
    if (index >= sourceNames_.size()) return -1;
    jack_port_t* port = inputPortFor(jack, tag);
    if (!port) return int(JackFailure);
    Connection wanted{sourceNames_[index], tag};
    // Say A was on tag 0 and B on tag 1 before the refresh. Asking for A on 0 finds the pair here
    // and just moves it back to connected_. Asking for B on 2 finds no such pair, so below B is
    // taken off midi_in_1 and then connected to midi_in_2.
    if (auto kept = std::find(stale_.begin(), stale_.end(), wanted); kept != stale_.end()) {
        stale_.erase(kept);
        // A source that went away and came back under the same name lost its connection.
        if (jack_port_connected_to(port, wanted.source.c_str())) {
            connected_.push_back(wanted);
            return 0;
        }
    }
    // Whatever this source or this tag's port was connected to before goes now: one source,
    // one tag.
    auto clash = [&](const Connection& c) { return c.source == wanted.source || c.tag == tag; };
    for (auto it = stale_.begin(); it != stale_.end();) {
        if (clash(*it)) {
            drop(*it);
            it = stale_.erase(it);
        } else {
            ++it;
        }
    }
    int status = backend_.connectWatched(wanted.source, jack_port_name(port));
    if (status == 0) connected_.push_back(wanted);
    return status;
}

void JackMidiSystem::drop(const Connection& connection) {
    // Looks the port up by tag; a connection whose tag has no port is passed over.
    for (const InputPort& input : inputs_) {
        if (input.tag == connection.tag) {
            backend_.disconnectWatched(connection.source, jack_port_name(input.port));
        }
    }
}

void JackMidiSystem::disconnectAllSources() {
    if (!client(false)) return;
    // Left over from the refresh before: no longer wanted.
    for (const Connection& c : stale_)
        drop(c);
    // Set aside, not disconnected: connectSource() takes back what is still wanted, and what
    // remains is dropped by the next call of this method.
    stale_ = std::move(connected_);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    connected_.clear();
}

std::uint32_t JackMidiSystem::destinationHandle(std::size_t index) {
    jack_client_t* jack = client(false);
    if (!jack || index >= destinationNames_.size()) return 0;
    const std::string& destination = destinationNames_[index];
    auto it = std::find_if(outputs_.begin(), outputs_.end(),
                           [&](const OutputPort& p) { return p.destination == destination; });
    if (it == outputs_.end()) {
        // JackProcess prepares at most this many output buffers per cycle, so a port beyond them
        // could never be written to.
        if (outputs_.size() >= JackProcess::maxMidiOutputs) return 0;
        std::string name = "midi_out_" + std::to_string(outputs_.size() + 1);
        jack_port_t* port =
            jack_port_register(jack, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (!port) return 0;
        outputs_.push_back({destination, port});
        publishPorts();
        it = outputs_.end() - 1;
    }
    // Connecting again is harmless, and repairs a connection that the destination lost.
    if (backend_.connectWatched(jack_port_name(it->port), destination) != 0) return 0;
    // Position 1, for example, gives handle 2, which JackProcess::write() turns back into index 1;
    // 0 means no destination there. Outputs are only appended while the client lives, so handles
    // given out earlier keep their meaning.
    return std::uint32_t(it - outputs_.begin() + 1);
}

void JackMidiSystem::publishPorts() {
    // Built anew from both lists each time, in the order of outputs_, since handles are positions
    // in it.
    auto ports = std::make_unique<JackMidiPorts>();
    for (const InputPort& input : inputs_)
        ports->inputs.push_back({input.port, input.tag});
    for (const OutputPort& output : outputs_)
        ports->outputs.push_back(output.port);
    backend_.process().publishMidiPorts(std::move(ports));
}

void JackMidiSystem::dispose() {
    // Removed first, and also when there is no client, so the owner's callback is not called for
    // the disconnections below.
    backend_.setMidiSetupChangedHandler({});
    jack_client_t* jack = client(false);
    if (!jack) return;
    for (const InputPort& input : inputs_)
        backend_.disconnectWatched(input.port);
    for (const OutputPort& output : outputs_)
        backend_.disconnectWatched(output.port);
    backend_.process().publishMidiPorts(nullptr);
    // A port may only go once the process thread no longer reads it.
    if (backend_.process().waitForRetiredMidiPorts()) {
        for (const InputPort& input : inputs_)
            jack_port_unregister(jack, input.port);
        for (const OutputPort& output : outputs_)
            jack_port_unregister(jack, output.port);
    }
    // With the lists empty, a further dispose(), such as the destructor's, finds no ports to take
    // down.
    inputs_.clear();
    outputs_.clear();
}

} // namespace tessiro
