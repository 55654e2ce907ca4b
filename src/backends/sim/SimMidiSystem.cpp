/*
 * Plays the part of the system's MIDI service from lists the test scripts. Listing sources or
 * destinations takes a snapshot, and later indexes refer to that snapshot, not to the scripted
 * list, which may have changed since. Destination handles also carry the number of the listing
 * they came from, so a new listing makes older handles stale. Messages written to a handle are
 * only logged.
 */
#include "backends/sim/SimMidiSystem.h"

#include <algorithm>

namespace tessiro {

namespace {
constexpr std::uint32_t handlesPerList = 1024;
}

void SimMidiSystem::triggerSetupChange() {
    if (setupChanged_) setupChanged_();
}

int SimMidiSystem::createClient(std::function<void()> setupChanged) {
    ++createClientCalls;
    // A failed call leaves the earlier callback in place.
    if (clientStatus != 0) return clientStatus;
    setupChanged_ = std::move(setupChanged);
    return 0;
}

int SimMidiSystem::createInputPort() {
    ++createInputPortCalls;
    return inputPortStatus;
}

int SimMidiSystem::createOutputPort() {
    ++createOutputPortCalls;
    return outputPortStatus;
}

std::vector<MidiEndpoint> SimMidiSystem::sources() {
    listedSources_ = scriptedSources;
    std::vector<MidiEndpoint> out;
    for (const auto& s : listedSources_)
        out.push_back(s.endpoint);
    return out;
}

std::vector<MidiEndpoint> SimMidiSystem::destinations() {
    listedDestinations_ = scriptedDestinations;
    ++destinationGeneration_;
    std::vector<MidiEndpoint> out;
    for (const auto& d : listedDestinations_)
        out.push_back(d.endpoint);
    return out;
}

int SimMidiSystem::connectSource(std::size_t index, int tag) {
    if (index >= listedSources_.size()) return noSuchEndpointStatus;
    const auto& source = listedSources_[index];
    if (source.connectStatus != 0) return source.connectStatus;
    // Stores a copy of the endpoint, so the record still reads correctly after the sources are
    // listed again.
    connections.push_back({index, tag, source.endpoint});
    return 0;
}

void SimMidiSystem::disconnectAllSources() {
    ++disconnectAllCalls;
    connections.clear();
}

std::uint32_t SimMidiSystem::destinationHandle(std::size_t index) {
    // The last usable index is 1022; index 1023 would leave a remainder of 0 and spill into the
    // next generation.
    if (index >= listedDestinations_.size() || index + 1 >= handlesPerList) return 0;
    // In generation 2, index 3 gives 2 * 1024 + 3 + 1 = 2052; destinationForHandle() divides to
    // get 2 and takes the remainder 4, less 1, to get 3.
    return destinationGeneration_ * handlesPerList + static_cast<std::uint32_t>(index) + 1;
}

std::optional<MidiEndpoint> SimMidiSystem::destinationForHandle(std::uint32_t handle) const {
    if (handle == 0 || handle / handlesPerList != destinationGeneration_) return std::nullopt;
    // A remainder of 0 wraps to a huge index here, which the bounds check below rejects.
    std::size_t index = handle % handlesPerList - 1;
    if (index >= listedDestinations_.size()) return std::nullopt;
    return listedDestinations_[index].endpoint;
}

void SimMidiSystem::dispose() {
    disposed = true;
    // From here on triggerSetupChange() does nothing.
    setupChanged_ = nullptr;
    connections.clear();
}

void SimMidiSystem::write(std::uint32_t destination, std::uint32_t frame, const std::uint8_t* bytes,
                          std::size_t length) noexcept {
    SentMessage m;
    m.destination = destination;
    m.frame = frame;
    m.length = std::min(length, m.bytes.size());
    std::copy(bytes, bytes + m.length, m.bytes.begin());
    sent_.append(m);
}

} // namespace tessiro
