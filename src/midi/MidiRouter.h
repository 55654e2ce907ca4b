#pragma once

#include "midi/ControlMappings.h"
#include "platform/AudioSystem.h"
#include "platform/Clock.h"
#include "platform/PluginHost.h"
#include "util/KeyZone.h"
#include "util/ReceiveFilter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

// One slot that currently has something to play into. Immutable once published.
struct MidiRoute {
    int slot = 0;
    int channel = 0;                            // 0 Omni, 1-16
    std::optional<std::int32_t> sourceUID;      // absent: all inputs
    std::shared_ptr<PluginInstance> instrument; // plug-in route
    std::uint32_t midiOut = 0;                  // EXT IN: destination handle (MidiSystem), 0 none
    KeyZone zone;                               // key range and transpose
    ReceiveFilter receive;                      // velocities and other messages
};

// Which Program Change messages recall setups instead of reaching the plug-ins.
struct ProgramChangeListen {
    int channel = 0;                       // 0 off, 1-16
    std::optional<std::int32_t> sourceUID; // absent: any input
};

// Where delivered messages go for recording. Called on the main thread by drain().
class MidiRecordSink {
public:
    virtual ~MidiRecordSink() = default;
    virtual void recordMidi(int slot, std::uint64_t hostTime, const std::uint8_t* bytes,
                            std::size_t length) = 0;
};

// Routes MIDI to the slots: channel and input tests, channel remapping, duplicate window,
// hold, activity flashes, recording hand-off, trace. Routing itself runs on the render thread
// (process()), without locks; the main thread publishes route snapshots and queues hold
// switches and computer-keyboard messages, and drains what the render thread leaves behind.
class MidiRouter {
public:
    explicit MidiRouter(const Clock& clock);
    ~MidiRouter();
    MidiRouter(const MidiRouter&) = delete;
    MidiRouter& operator=(const MidiRouter&) = delete;

    // Main thread.
    void publishRoutes(std::vector<MidiRoute> routes);
    // Instruments that left their slot but ring out, each with the route it had: they get the
    // releases of the keys they sound and of the pedals, never a new note.
    void publishTails(std::vector<MidiRoute> tails);
    // The slot's route as last published, if it has one.
    std::optional<MidiRoute> latestRoute(int slot) const;
    void publishSources(std::map<int, std::string> names, std::map<int, std::int32_t> uids);
    // Takes effect at the next cycle.
    void setHold(int slot, bool on);
    // A message from the computer keyboard (source tag 0); routed at the next cycle.
    void forwardFromMainThread(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                               int sourceTag);
    // Ends every sounding and held note of every slot and sends, on every channel, sustain off,
    // all notes off and all sound off; hold stays as it was. Takes effect at the next cycle.
    void panic();
    // Program Change on this channel and input recalls a setup; takes effect at once.
    void setProgramChangeListen(const ProgramChangeListen& listen);
    // Key learning: while armed, every note-on that reaches the router is kept for
    // takeLearnedNotes(), whether or not a slot plays it.
    void setLearning(bool on);
    // Controls mapped to host targets: a message a mapping takes reaches no plug-in and goes to
    // takeControlEvents() instead.
    void publishMappings(ControlMappings mappings);
    // Control learning: while armed, the next controller (0-119) or note-on is taken for
    // takeLearnedControls() and reaches nothing else.
    void setControlLearning(bool on);
    // Main thread: hands over the messages mappings took, in the order they came.
    void takeControlEvents(const std::function<void(const ControlEvent&)>& fn);
    // Main thread: hands over the controls played while control learning was armed.
    void takeLearnedControls(const std::function<void(const ControlSource&)>& fn);
    // Main thread: hands over the program numbers (0-9) received on the listened channel.
    void takeProgramChanges(const std::function<void(int program)>& fn);
    // Main thread: hands over the notes played while learning was armed.
    void takeLearnedNotes(const std::function<void(int note)>& fn);
    // Hold switches and keyboard messages refused so far because no cycle took them in time.
    std::size_t droppedFromMainThread() const;
    // Hands over what the render thread left: activity flashes (index 0-7 slot, 8 global dot),
    // delivered messages for the recorder (may be null), trace lines (to diagnostic()).
    void drain(const std::function<void(int index)>& flash, MidiRecordSink* recorder);

    // Render thread: never blocks or allocates. Applies queued hold switches and keyboard
    // messages (at frame 0), then routes the cycle's MIDI at its frames.
    void process(const AudioCycle& cycle) noexcept;

    // Render thread (or a test driving the router directly): routes one message at `now`
    // (uptime seconds) as process() does.
    void forward(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int sourceTag,
                 std::uint32_t frame, double now, std::uint64_t hostTime,
                 MidiOutputWriter* out) noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tessiro
