#pragma once

#include "platform/AudioSystem.h"
#include "util/RealtimeSnapshot.h"
#include "util/SpscQueue.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessiro {

// Tessiro's MIDI ports as the process thread sees them; replaced as a whole.
struct JackMidiPorts {
    struct Input {
        jack_port_t* port = nullptr;
        int tag = 0;
    };
    std::vector<Input> inputs;
    // Destination handle n writes to outputs[n - 1].
    std::vector<jack_port_t*> outputs;
};

// Tessiro's EXT IN capture ports as the process thread sees them; replaced as a whole.
struct JackInputs {
    struct Input {
        jack_port_t* left = nullptr;
        jack_port_t* right = nullptr;
        InputReceiver* receiver = nullptr;
    };
    std::vector<Input> inputs;
};

// Everything the JACK process thread touches, in one place. The main thread attaches it to a
// client before activation, hands render callbacks and port sets over, and detaches it once the
// client is closed.
class JackProcess final : private MidiOutputWriter {
public:
    static constexpr std::size_t maxMidiEvents = 1024; // per cycle, beyond that dropped
    static constexpr std::size_t maxMidiOutputs = 64;  // destination handles in one port set

    JackProcess() = default;
    JackProcess(const JackProcess&) = delete;
    JackProcess& operator=(const JackProcess&) = delete;

    // Main thread, while no process thread runs.
    void attach(jack_client_t* client, jack_port_t* left, jack_port_t* right);
    void detach();
    // Any thread: the server's sample rate as JACK last told it (on opening, then through its
    // sample-rate callback), which every cycle reads instead of asking libjack. Returns the
    // rate it replaces.
    jack_nframes_t setSampleRate(jack_nframes_t rate) { return sampleRate_.exchange(rate); }

    // Main thread: from the next cycle on, the callback renders every cycle.
    void startRendering(RenderCallback& callback);
    // Main thread: the callback is not called again from now on. True once it has left; false
    // when it is still inside after the timeout (then its thread is stuck in it).
    bool stopRendering(double timeoutSeconds);
    bool isRendering() const { return callback_.load() != nullptr; }
    // Main thread: the observer is told around every rendered cycle; once this returns, a
    // replaced one is no longer called.
    void setRenderObserver(RenderObserver* observer);

    // Main thread. A replaced set stays valid until waitForRetiredMidiPorts() says it is free.
    void publishMidiPorts(std::unique_ptr<const JackMidiPorts> ports);
    const JackMidiPorts* midiPorts() const { return midiPorts_.latest(); }
    // Main thread: true once the process thread holds no replaced set (waits a bounded time).
    bool waitForRetiredMidiPorts();

    // Main thread: the captures handed their input at the start of every cycle, before the
    // render callback. A replaced set is no longer read once waitForRetiredInputs() says so.
    void publishInputs(std::unique_ptr<const JackInputs> inputs);
    bool waitForRetiredInputs();

    // MIDI that arrived while no render callback ran; one consumer thread. An event with
    // status 0 is never received: wakeStoppedMidi() pushes it once no process thread runs.
    void waitForStoppedMidi(MidiInputEvent& event) { stoppedMidi_.wait_dequeue(event); }
    void wakeStoppedMidi() { stoppedMidi_.try_enqueue(MidiInputEvent{}); }
    // Main thread: while on, a rendered cycle that took MIDI pushes one notice among the stopped
    // MIDI, unless one is still on its way.
    void setRenderedMidiNotices(bool on) { renderedMidiNotices_.store(on); }
    static bool isRenderedMidiNotice(const MidiInputEvent& event) {
        return event.status == 0 && event.sourceTag == renderedNoticeTag;
    }
    // Main thread, before it takes what the cycles left: later cycles push a notice again.
    // Acquires what the cycles that found a notice on its way wrote before they looked.
    void renderedMidiNoticeTaken() { renderedNoticePending_.exchange(false); }

    static int processCallback(jack_nframes_t frames, void* self);

private:
    // Main thread: false when the callback is still inside after the timeout.
    bool waitForCallbackToLeave(double timeoutSeconds);
    // Called from processCallback() alone, and inlined there.
    [[gnu::always_inline]] inline int process(jack_nframes_t frames) noexcept;
    void deliverInputs(jack_nframes_t frames) noexcept;
    void noticeRenderedMidi() noexcept;
    std::size_t gatherMidi(const JackMidiPorts& ports, jack_nframes_t frames) noexcept;
    void prepareMidiOutputs(const JackMidiPorts* ports, jack_nframes_t frames) noexcept;
    std::int64_t advanceFrameTime() noexcept;
    void write(std::uint32_t destination, std::uint32_t frame, const std::uint8_t* bytes,
               std::size_t length) noexcept override;

    jack_client_t* client_ = nullptr;
    jack_port_t* master_[2] = {nullptr, nullptr};
    RealtimeSnapshot<JackMidiPorts> midiPorts_;
    RealtimeSnapshot<JackInputs> inputs_;
    // Mostly there are no captures: then a cycle holds no set at all.
    std::atomic<bool> hasInputs_{false};

    // stopRendering() clears callback_ and then waits while inCallback_ is set; process() sets
    // inCallback_ before it reads callback_. Both sides are sequentially consistent so that one
    // of them always sees the other's store.
    std::atomic<RenderCallback*> callback_{nullptr};
    std::atomic<RenderObserver*> observer_{nullptr}; // read inside the same window
    std::atomic<bool> inCallback_{false};
    std::atomic<std::uint64_t> startCount_{0};
    std::atomic<jack_nframes_t> sampleRate_{0};
    // Producer: the process thread (once none runs, wakeStoppedMidi()).
    WakingSpscQueue<MidiInputEvent> stoppedMidi_{maxMidiEvents};
    static constexpr int renderedNoticeTag = -1;
    std::atomic<bool> renderedMidiNotices_{false};
    std::atomic<bool> renderedNoticePending_{false};

    // Process thread only.
    std::array<MidiInputEvent, maxMidiEvents> events_{};
    std::array<void*, maxMidiOutputs> outBuffers_{};
    std::array<jack_nframes_t, maxMidiOutputs> lastOutFrame_{};
    std::size_t outCount_ = 0;
    jack_nframes_t cycleFrames_ = 0;
    bool frameTimeKnown_ = false;
    jack_nframes_t lastFrameTime_ = 0;
    std::int64_t frameTime_ = 0;      // jack_last_frame_time without its 32-bit wrap
    std::int64_t startFrameTime_ = 0; // frameTime_ of the first cycle after the latest start
    std::uint64_t seenStartCount_ = 0;
};

} // namespace tessiro
