#pragma once

#include "host/InstrumentSlot.h"
#include "host/MeterState.h"
#include "midi/ActivityFlasher.h"
#include "midi/MIDISourceInfo.h"
#include "midi/MidiRouter.h"
#include "util/Lifetime.h"
#include "util/Signal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessiro {

struct Platform;

// Owns the MIDI side of the host: the client and its ports, the source and destination
// lists, the chosen source (kept under "midiSource"), the router with its routes and hold,
// and the activity flashes of the slots and the header dot. Main thread.
class MidiEndpoints {
public:
    // rendering tells whether an engine runs the router on the render thread; the router's
    // delivered messages go on to the recorder.
    MidiEndpoints(const Platform& platform, const Slots& slots, std::function<bool()> rendering,
                  MidiRecordSink* recorder, std::function<void(const std::string&)> report);
    ~MidiEndpoints();
    MidiEndpoints(const MidiEndpoints&) = delete;
    MidiEndpoints& operator=(const MidiEndpoints&) = delete;

    Observable<std::vector<MIDISourceInfo>> midiSources;
    Observable<std::vector<MIDISourceInfo>> midiDestinations;
    Observable<std::int32_t> selectedMIDISourceID{0};
    MeterState activity; // header dot

    void setupMIDI();
    bool hasClient() const { return midiClientStatus_ == 0; }
    void refreshMIDISources();
    void connectMIDISources();
    void setSelectedMIDISourceID(std::int32_t id);
    std::uint32_t destination(std::int32_t uid);

    void rebuildMIDIRoutes();
    void setHold(int slot, bool on);
    void panic();
    // A message from the computer keyboard (source tag 0).
    void forwardFromKeyboard(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // Flashes and other messages the router has left for the main thread.
    void drainRouter();
    // Runs after each drain, for owners that take their own hand-overs from the router.
    std::function<void()> afterDrain;
    // Runs when the main thread queued something for the router while a render thread runs it.
    std::function<void()> queuedWhileRendering;
    MidiRouter& router() { return router_; }

private:
    void pumpRouterWhileStopped();
    MeterState* meterForDot(int index);

    const Platform& platform_;
    const Slots& slots_;
    std::function<bool()> rendering_;
    MidiRecordSink* recorder_;
    std::function<void(const std::string&)> report_;
    Lifetime life_;
    MidiRouter router_;
    ActivityFlasher flasher_;

    int midiClientStatus_ = -1; // 0 once the client exists
    bool midiInPort_ = false;
    bool midiOutPort_ = false;
    std::vector<size_t> connectedSources_;
};

} // namespace tessiro
