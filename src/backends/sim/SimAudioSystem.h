#pragma once

#include "platform/AudioSystem.h"
#include "platform/Clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessiro {

// One scripted device. Absent values read as failures of the audio system.
struct SimAudioDevice {
    AudioDeviceDescription description;
    std::optional<double> nominalSampleRate = 48000.0;
    std::optional<std::uint32_t> bufferFrameSize = 512;
    std::optional<BufferSizeRange> bufferFrameSizeRange; // absent: the range cannot be read
    int bufferSetStatus = 0; // non-zero: setBufferFrameSize refuses with this status
    // Input streams: the channels the stream reports (absent: the listed count), and statuses
    // that make opening, reading the format or starting fail.
    std::optional<int> streamInputChannels;
    int inputOpenStatus = 0;
    int inputFormatStatus = 0;
    int inputStartStatus = 0;
};

// Audio devices and an output stream the test drives: nothing renders until runCycle().
// start() and stop() take effect at once. runCycle() may run on a thread of the test's own
// while the test's main thread calls the rest.
class SimAudioSystem final : public AudioSystem {
public:
    // Host times of cycles come from the clock when one is given; otherwise they count
    // nanoseconds of sample time.
    explicit SimAudioSystem(const Clock* clock = nullptr) : clock_(clock) {}

    // Scripting.
    void addDevice(SimAudioDevice device);
    void removeDevice(std::uint32_t id);
    SimAudioDevice* device(std::uint32_t id); // null when not listed
    void setDefaultOutputDevice(std::uint32_t id) { defaultOutput_ = id; }
    void setDefaultInputDevice(std::uint32_t id) { defaultInput_ = id; }
    bool deviceListFails = false;            // devices() answers false
    std::string unreachable;                 // unavailableReason() answers this
    int bindStatus = 0;                      // non-zero: bindOutput refuses with it
    std::optional<std::string> startFailure; // start() fails with this description
    std::optional<std::string> stopFailure;  // stop() gives up with this description
    bool refusesRenderObserver = false;      // setRenderObserver answers false

    // What the host asked for.
    struct BufferSet {
        std::uint32_t device = 0;
        std::uint32_t frames = 0;
    };
    int bindCalls = 0;
    int startCalls = 0;
    int stopCalls = 0;
    int openInputCalls = 0;
    std::uint32_t boundDevice = 0; // the last device bound successfully
    std::vector<BufferSet> bufferSets;
    bool isStarted() const;

    // Render driver. Runs one cycle when started and returns whether the callback ran; the
    // output stays readable until the next cycle.
    bool runCycle(std::uint32_t frames, std::vector<MidiInputEvent> midi = {});
    const std::vector<float>& outputLeft() const { return left_; }
    const std::vector<float>& outputRight() const { return right_; }
    std::int64_t nextSampleTime() const { return sampleTime_; }
    // Leaves a gap in sample time, as a dropout does.
    void skipFrames(std::uint32_t frames) { sampleTime_ += frames; }
    // What a device captures in every following cycle (each channel zero-padded to the
    // cycle), handed to its started input streams before the render callback.
    void setInput(std::uint32_t device, std::vector<std::vector<float>> channels);
    // Input streams open now, and started among them.
    int openInputs() const;
    int startedInputs() const;
    void setMidiOutput(MidiOutputWriter* writer) { midiOut_ = writer; }
    // The server transport handed to every following cycle (none when absent). Set it between
    // cycles only.
    std::optional<ServerTransport> serverTransport;
    // Called on the cycle's thread right before (true) and after (false) the render callback,
    // inside the render observer's view, so a test can watch what happens inside the callback
    // alone (or make it take a while on the clock).
    std::function<void(bool entering)> aroundRender;
    void triggerConfigurationChange();
    // The server drops the connection the stream runs on and answers a new one at once: the
    // callback is no longer called, and the configuration-change handler is told.
    void dropConnection();
    void triggerOverload();

    // AudioSystem.
    bool devices(std::vector<AudioDeviceDescription>& out) override;
    std::string unavailableReason() override { return unreachable; }
    std::uint32_t defaultOutputDevice() override { return defaultOutput_; }
    std::uint32_t defaultInputDevice() override { return defaultInput_; }
    std::optional<double> nominalSampleRate(std::uint32_t device) override;
    std::optional<std::uint32_t> bufferFrameSize(std::uint32_t device) override;
    std::optional<BufferSizeRange> bufferFrameSizeRange(std::uint32_t device) override;
    int setBufferFrameSize(std::uint32_t device, std::uint32_t frames) override;
    int bindOutput(std::uint32_t device) override;
    bool start(RenderCallback& callback, std::string& error) override;
    std::string stop() override;
    void setConfigurationChangeHandler(std::function<void()> handler) override {
        configurationChanged_ = std::move(handler);
    }
    // runCycle() while stopped hands its MIDI to this handler, on the calling thread.
    void setStoppedMidiHandler(std::function<void(const MidiInputEvent&)> handler) override {
        stoppedMidi_ = std::move(handler);
    }
    // runCycle() with MIDI while rendering calls it after the cycle when it runs on the thread
    // that made the system (the main thread, as the handler expects) and the handler is armed;
    // a cycle run on a thread of its own (a test's render thread) leaves it out.
    void setRenderedMidiHandler(std::function<void()> handler) override {
        renderedMidi_ = std::move(handler);
        renderedMidiArmed_ = true;
    }
    void awaitRenderedMidi() override { renderedMidiArmed_ = true; }
    int renderedMidiCalls = 0; // how often the handler was called
    void setOverloadHandler(std::function<void()> handler) override {
        overloaded_ = std::move(handler);
    }
    bool setRenderObserver(RenderObserver* observer) override;
    std::uint64_t connectionGeneration() override { return connection_; }
    std::unique_ptr<InputStream> openInput(std::uint32_t device, InputOpenFailure& failure,
                                           int& status) override;

    static constexpr int unknownDeviceStatus = -50;

private:
    class Input;
    struct OpenInput {
        Input* stream = nullptr;
        std::uint32_t device = 0;
        int left = 0, right = 0;
        InputReceiver* receiver = nullptr;
        bool started = false;
    };
    void deliverInput(std::uint32_t frames);

    const Clock* clock_;
    std::vector<SimAudioDevice> devices_;
    std::uint32_t defaultOutput_ = 0;
    std::uint32_t defaultInput_ = 0;
    std::function<void()> configurationChanged_;
    std::function<void()> overloaded_;
    std::function<void(const MidiInputEvent&)> stoppedMidi_;
    std::function<void()> renderedMidi_;
    std::atomic<bool> renderedMidiArmed_{true};
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::uint64_t connection_ = 1;

    mutable std::mutex streamMutex_; // a cycle and stop() never overlap
    RenderCallback* callback_ = nullptr;
    RenderObserver* observer_ = nullptr;
    std::int64_t sampleTime_ = 0;
    std::vector<float> left_, right_;
    std::map<std::uint32_t, std::vector<std::vector<float>>> input_; // by device
    std::vector<OpenInput> inputs_;
    MidiOutputWriter* midiOut_ = nullptr;
};

} // namespace tessiro
