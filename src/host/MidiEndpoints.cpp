/*
 * Lists the system's MIDI sources and destinations, connects the sources under numeric tags that
 * the router is told about, and gives the router a route for each loaded slot. Keyboard messages,
 * and device MIDI that arrives while nothing renders, are queued in the router. When stopped, the
 * main thread then runs one router cycle and drains it; while rendering, queuedWhileRendering is
 * called instead. Draining turns the router's dot indexes into flashes on the meters. setupMIDI
 * must come first, since sources connect only once the input port exists.
 */
#include "host/MidiEndpoints.h"

#include "host/HostTexts.h"
#include "platform/AudioSystem.h"
#include "platform/Clock.h"
#include "platform/MidiSystem.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/SharedTypes.h"
#include "util/Diagnostics.h"

#include <algorithm>

namespace tessiro {

MidiEndpoints::MidiEndpoints(const Platform& platform, const Slots& slots,
                             std::function<bool()> rendering, MidiRecordSink* recorder,
                             std::function<void(const std::string&)> report)
    : platform_(platform), slots_(slots), rendering_(std::move(rendering)), recorder_(recorder),
      report_(std::move(report)), router_(platform_.clock),
      flasher_(platform_.mainLoop, [this](int index, bool lit) {
          if (auto* meter = meterForDot(index)) meter->midi.set(lit);
      }) {
    // Device MIDI while stopped takes the keyboard's way: the dots flash, notes are traced.
    platform_.audio.setStoppedMidiHandler(
        [this, life = life_.token()](const MidiInputEvent& event) {
            // The life token is tested first: rendering_ is a member and must not be touched once
            // this object is gone.
            if (!life.lock() || rendering_()) return;
            router_.forwardFromMainThread(event.status, event.data1, event.data2, event.sourceTag);
            pumpRouterWhileStopped();
        });
}

MidiEndpoints::~MidiEndpoints() {
    // The handler captures this, so it is removed first; the MIDI client is disposed of only if it
    // was created.
    platform_.audio.setStoppedMidiHandler({});
    if (midiClientStatus_ == 0) platform_.midi.dispose();
}

void MidiEndpoints::setupMIDI() {
    auto& midi = platform_.midi;
    // The code alone tells a user nothing; the system may know the words for it.
    auto described = [&midi](int status) {
        std::string words = midi.describeStatus(status);
        return std::to_string(status) + (words.empty() ? "" : " (" + words + ")");
    };
    // The callback repeats the whole refresh: lists, connections and routes. It is bound to life_
    // because the system may hold it for as long as the client exists.
    int status = midi.createClient(life_.weakly([this] { refreshMIDISources(); }));
    midiClientStatus_ = status;
    if (status != 0) {
        report_(texts::midiErrorClient.str() + described(status));
        return;
    }
    // A failed input port is reported but does not end the setup; the output port is still tried.
    status = midi.createInputPort();
    if (status != 0) {
        report_(texts::midiErrorPort.str() + described(status));
    } else {
        midiInPort_ = true;
    }
    midiOutPort_ = midi.createOutputPort() == 0;
}

void MidiEndpoints::refreshMIDISources() {
    auto& midi = platform_.midi;
    auto listed = [](const std::vector<MidiEndpoint>& endpoints, const Text& fallback) {
        std::vector<MIDISourceInfo> list;
        for (size_t i = 0; i < endpoints.size(); ++i) {
            const auto& e = endpoints[i];
            // An endpoint without a unique ID is listed as 0, and one without a name gets the
            // fallback text and its place counted from 1.
            list.push_back({e.uniqueID.value_or(0), e.displayName
                                                        ? *e.displayName
                                                        : fallback.str() + std::to_string(i + 1)});
        }
        return list;
    };
    midiSources.set(listed(midi.sources(), texts::sourceFallback));
    midiDestinations.set(listed(midi.destinations(), texts::midiOutputFallback));
    // Needs midiSources already set, because the names for the tags are looked up there by unique
    // ID.
    connectMIDISources();
    rebuildMIDIRoutes();
}

void MidiEndpoints::connectMIDISources() {
    if (!midiInPort_) return;
    auto& midi = platform_.midi;
    midi.disconnectAllSources();
    connectedSources_.clear();
    std::map<int, std::string> names;
    std::map<int, std::int32_t> uids;
    auto sources = midi.sources();
    for (size_t i = 0; i < sources.size(); ++i) {
        std::int32_t uid = sources[i].uniqueID.value_or(0);
        // Tags start at 1 because 0 marks the computer keyboard. The source at index 2 gets tag 3
        // even if an earlier one failed to connect.
        int tag = int(i) + 1;
        if (midi.connectSource(i, tag) != 0) continue;
        connectedSources_.push_back(i);
        const auto& known = midiSources.get();
        auto it =
            std::find_if(known.begin(), known.end(), [uid](const auto& s) { return s.id == uid; });
        names[tag] =
            it != known.end() ? it->name : texts::sourceFallback.str() + std::to_string(tag);
        uids[tag] = uid;
    }
    std::vector<std::string> sorted;
    for (const auto& [tag, name] : names)
        sorted.push_back(name);
    std::sort(sorted.begin(), sorted.end());
    router_.publishSources(std::move(names), std::move(uids));
    std::string line = "Podłączone źródła MIDI: ";
    for (size_t i = 0; i < sorted.size(); ++i)
        line += (i ? ", " : "") + sorted[i];
    diagnostic(line);
}

void MidiEndpoints::setSelectedMIDISourceID(std::int32_t id) {
    if (!selectedMIDISourceID.set(id)) return;
    platform_.preferences.setInt("midiSource", id);
    connectMIDISources();
}

// Searches the current list by unique ID on each call and returns 0 when no destination matches.
std::uint32_t MidiEndpoints::destination(std::int32_t uid) {
    auto& midi = platform_.midi;
    auto list = midi.destinations();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].uniqueID.value_or(0) == uid) return midi.destinationHandle(i);
    }
    return 0;
}

// Replaces the whole route list. A plug-in slot's route carries its unit and destination 0; an EXT
// IN slot's route carries no unit and the handle of its MIDI output, 0 when none is chosen or
// found. An empty slot gets no route.
void MidiEndpoints::rebuildMIDIRoutes() {
    std::vector<MidiRoute> routes;
    for (auto& s : slots_) {
        if (s->unit()) {
            routes.push_back(
                {s->id, int(s->channel.get()), s->sourceUID, s->unit(), 0, s->zone, s->receive});
        } else if (s->extNode()) {
            std::uint32_t out = s->midiOutUID.get() ? destination(*s->midiOutUID.get()) : 0;
            routes.push_back(
                {s->id, int(s->channel.get()), s->sourceUID, nullptr, out, s->zone, s->receive});
        }
    }
    router_.publishRoutes(std::move(routes));
}

void MidiEndpoints::setHold(int slotIndex, bool on) {
    if (slotIndex < 0 || slotIndex >= slotCount) return;
    router_.setHold(slotIndex, on);
    pumpRouterWhileStopped();
}

void MidiEndpoints::panic() {
    router_.panic();
    pumpRouterWhileStopped();
}

void MidiEndpoints::forwardFromKeyboard(std::uint8_t status, std::uint8_t data1,
                                        std::uint8_t data2) {
    router_.forwardFromMainThread(status, data1, data2, 0);
    pumpRouterWhileStopped();
}

// Without an engine no render thread runs the router, so the main thread may drive it.
void MidiEndpoints::pumpRouterWhileStopped() {
    if (rendering_()) {
        // The render thread runs the router now, so calling process() here as well would drive it
        // from two threads.
        if (queuedWhileRendering) queuedWhileRendering();
        return;
    }
    AudioCycle cycle;
    cycle.hostTime = platform_.clock.hostTicks();
    router_.process(cycle);
    drainRouter();
}

void MidiEndpoints::drainRouter() {
    router_.drain([this](int index) { flasher_.flash(index); }, recorder_);
    if (afterDrain) afterDrain();
}

MeterState* MidiEndpoints::meterForDot(int index) {
    // The index one past the last slot stands for the header dot. For an index that fits neither,
    // the null makes the flasher's callback do nothing.
    if (index == slotCount) return &activity;
    if (index >= 0 && index < int(slots_.size())) return &slots_[size_t(index)]->meter;
    return nullptr;
}

} // namespace tessiro
