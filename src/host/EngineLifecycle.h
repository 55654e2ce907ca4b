#pragma once

#include "host/InstrumentSlot.h"
#include "host/InvalidSoundWatch.h"
#include "platform/MainLoop.h"
#include "util/Lifetime.h"
#include "util/Signal.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessiro {

class AudioEngine;
class DeviceLists;
class LoadMonitor;
class MidiEndpoints;
class SessionRecorder;
class TransportClock;
struct Platform;
struct TapBlock;

// Owns the audio engine while it runs: starting and stopping it (with the load monitor, and
// ending a recording), the buffer size (kept under "buffer") and the latency it gives, the
// master volume ("volume"), restarts after configuration changes, the slot meters from the
// peaks the render thread keeps, and the taps, copied only while they feed the recorder; one
// tick drains the outbox and updates the meters, where plug-ins that put out invalid sound are
// reset. The tick runs only while a window shows the host. The outbox is also drained soon
// after a rendered cycle took MIDI, so that what a device played shows without waiting for the
// tick; without the tick the main thread sleeps in between. Main thread, except tapped().
class EngineLifecycle {
public:
    EngineLifecycle(const Platform& platform, const Slots& slots, DeviceLists& devices,
                    MidiEndpoints& midi, LoadMonitor& load, TransportClock& transport,
                    SessionRecorder& recorder, std::function<void(const std::string&)> report);
    ~EngineLifecycle();
    EngineLifecycle(const EngineLifecycle&) = delete;
    EngineLifecycle& operator=(const EngineLifecycle&) = delete;

    Observable<bool> isRunning{false};
    Observable<int> bufferSize{256};
    Observable<float> masterVolume{0.8f};
    // Told when something a view computes (latencyText) may have changed.
    Signal<> changed;
    // After the engine started (the slots load then), and before it stops (they unload).
    Signal<> started;
    Signal<> stopping;

    void start();
    void stop();
    std::string latencyText() const;
    void setBufferSize(int frames);
    void setMasterVolume(float volume); // acts on every assignment
    void applyBufferSize();
    void setBufferSizeOn(std::uint32_t device);
    int actualBufferSize() const;
    void updateMeters();
    // Whether a window shows the host; none does until told (headless, a hidden session).
    void setWindowVisible(bool visible);
    bool isTicking() const { return tickTimer_ != 0; }
    // Without the tick the meters stay as they were: brings them to the level since they last
    // moved (or since the window hid), for what reads them then.
    void refreshMeters();
    void handleConfigurationChange();
    // The audio system's configuration-change notification (main thread).
    void configurationChanged();

    // The engine while running; absent otherwise.
    AudioEngine* engine() { return engine_.get(); }
    // The rate of the selected output device (48 kHz when it tells none).
    double outputSampleRate() const;
    void setSlotGain(int id, float db);
    // The slot's gain stage from its level and mute, while it is in the engine.
    void applyGain(const InstrumentSlot& slot);
    // A slot that leaves the engine starts its next meter from silence.
    void clearPeak(int id);
    // Before a recording starts: the taps it reads copy their blocks until its session closes.
    void tapForRecording();

private:
    void tapped(const TapBlock& block); // tap thread
    void tick();
    void followWindow();
    void drainAfterMidi();
    void drain();
    void cancel(TaskId& task);
    void stopUnreadTaps();
    void stopTimers();
    double deviceSampleRate(std::uint32_t device) const;

    const Platform& platform_;
    const Slots& slots_;
    DeviceLists& devices_;
    MidiEndpoints& midi_;
    LoadMonitor& load_;
    TransportClock& transport_;
    SessionRecorder& recorder_;
    std::function<void(const std::string&)> report_;
    Lifetime life_;
    Connection outputWatch_;
    std::unique_ptr<AudioEngine> engine_;
    InvalidSoundWatch invalidSound_;

    double lastStart_ = -1e300;
    std::uint64_t startedConnection_ = 0;
    TaskId restartWork_ = 0;
    std::vector<double> recentRestarts_;
    TaskId tickTimer_ = 0;
    TaskId midiDrain_ = 0;      // soon after a cycle took MIDI, when the last drain was too recent
    TaskId queuedDrain_ = 0;    // without the tick, after the main thread queued MIDI for a cycle
    double lastDrain_ = -1e300; // by the tick or after MIDI, what the gap counts from
    double nextTick_ = 0;
    bool windowVisible_ = false;
    bool metersFresh_ = false; // the next update shows the level as it is, without falling
    bool tapping_ = false;
    bool sumNode_ = false;
};

} // namespace tessiro
