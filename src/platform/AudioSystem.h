#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

// One audio device as the audio system reports it. A device with both directions is one
// entry with both channel counts.
struct AudioDeviceDescription {
    std::uint32_t id = 0; // non-zero, valid for this run of the audio system
    std::string uid;      // persistent
    std::string name;
    int outputChannels = 0;
    int inputChannels = 0;
};

struct BufferSizeRange {
    double minimum = 0;
    double maximum = 0;
};

// One complete MIDI 1.0 channel message received during a cycle.
struct MidiInputEvent {
    std::uint32_t frame = 0; // offset within the cycle
    int sourceTag = 0;       // the tag given when the source was connected (MidiSystem)
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// Render thread: writes MIDI to a destination handle (MidiSystem::destinationHandle).
class MidiOutputWriter {
public:
    virtual ~MidiOutputWriter() = default;
    // Render thread: never blocks or allocates.
    virtual void write(std::uint32_t destination, std::uint32_t frame, const std::uint8_t* bytes,
                       std::size_t length) noexcept = 0;
};

// The audio server's own transport during one cycle, as other programs run it.
struct ServerTransport {
    bool rolling = false;
    std::uint64_t frame = 0;     // the transport's position at the cycle's first frame
    bool hasBeats = false;       // a timebase master gives the musical position and tempo
    double beat = 0;             // quarter-note beats from the start of bar 1
    double beatsPerMinute = 120; // quarter notes per minute
};

// Asks the audio server for its transport during one cycle. Only a cycle that follows the
// server asks: the answer costs the server's own bookkeeping, every cycle.
class ServerTransportQuery {
public:
    virtual ~ServerTransportQuery() = default;
    // Render thread: never blocks or allocates.
    virtual ServerTransport query() const noexcept = 0;
};

// Everything one render cycle gets from the backend.
struct AudioCycle {
    std::uint32_t frames = 0;
    double sampleRate = 48000;
    std::int64_t sampleTime = 0;           // engine sample time of the first frame
    std::uint64_t hostTime = 0;            // host ticks (Clock) of the first frame
    std::uint64_t startTicks = 0;          // host ticks as the render began; 0 when not read
    float* output[2] = {nullptr, nullptr}; // master left/right; the callback fills every frame
    // MIDI received for this cycle from connected sources, in frame order.
    const MidiInputEvent* midi = nullptr;
    std::size_t midiCount = 0;
    MidiOutputWriter* midiOut = nullptr;             // may be null
    const ServerTransportQuery* transport = nullptr; // null when the server has none
};

class RenderCallback {
public:
    virtual ~RenderCallback() = default;
    // Render thread: never blocks or allocates.
    virtual void render(AudioCycle& cycle) noexcept = 0;
};

// Told around every cycle the render callback runs, e.g. to time it.
class RenderObserver {
public:
    virtual ~RenderObserver() = default;
    // Render thread: never blocks or allocates.
    virtual void willRender(const AudioCycle& cycle) noexcept = 0;
    // Render thread: never blocks or allocates.
    virtual void didRender(const AudioCycle& cycle) noexcept = 0;
};

// Receives what an input stream captured.
class InputReceiver {
public:
    virtual ~InputReceiver() = default;
    // Audio input thread: never blocks or allocates. The two chosen device channels of one
    // input buffer.
    virtual void captured(const float* left, const float* right, std::uint32_t frames) noexcept = 0;
};

// The stream of one input device, as the device delivers it.
struct InputFormat {
    double sampleRate = 0;
    int channels = 0;
};

// A capture of one input device (EXT IN). Main thread. Released, it is stopped and gone.
class InputStream {
public:
    virtual ~InputStream() = default;
    // What the device delivers: status 0, or the status of the failing query.
    virtual int readFormat(InputFormat& format) = 0;
    // The largest buffer the stream may deliver at once; 0 when unknown.
    virtual std::uint32_t maximumFrames() = 0;
    // Device channels delivered as left and right (both below the format's count) and the
    // receiver that gets them once started: status 0, or the status of the failing call.
    virtual int setReceiver(int leftChannel, int rightChannel, InputReceiver& receiver) = 0;
    // Status 0 once the receiver is called for every input buffer.
    virtual int start() = 0;
    // Returns once the receiver is no longer called.
    virtual void stop() = 0;
};

// Where opening an input device failed.
enum class InputOpenFailure { noAudioSystem, creatingInput, selectingInput };

// Audio devices and the output stream. Main thread unless said otherwise.
class AudioSystem {
public:
    virtual ~AudioSystem() = default;

    // False when the device list cannot be read at all (the caller keeps its old list).
    virtual bool devices(std::vector<AudioDeviceDescription>& out) = 0;
    // Why the audio system cannot be reached right now, in words a user understands; empty
    // while it can.
    virtual std::string unavailableReason() { return {}; }
    virtual std::uint32_t defaultOutputDevice() = 0; // 0: none or unreadable
    virtual std::uint32_t defaultInputDevice() = 0;  // 0: none or unreadable

    virtual std::optional<double> nominalSampleRate(std::uint32_t device) = 0;
    virtual std::optional<std::uint32_t> bufferFrameSize(std::uint32_t device) = 0;
    virtual std::optional<BufferSizeRange> bufferFrameSizeRange(std::uint32_t device) = 0;
    // 0 when set, otherwise a status code for the diagnostic line.
    virtual int setBufferFrameSize(std::uint32_t device, std::uint32_t frames) = 0;

    // Binds the output stream to a device: 0 when done, otherwise a status code.
    virtual int bindOutput(std::uint32_t device) = 0;
    // Starts calling the callback on the render thread. On failure returns false with a
    // description a user understands.
    virtual bool start(RenderCallback& callback, std::string& error) = 0;
    // Returns once the callback is no longer running and will not be called again, with an
    // empty text. When the callback does not leave in time, returns anyway with a description
    // a user understands (the callback is then never called again either, but may still be
    // inside its last cycle).
    virtual std::string stop() = 0;

    // Opens a capture of an input device, not yet started. On failure null, with the step and
    // the status of the failing call.
    virtual std::unique_ptr<InputStream> openInput(std::uint32_t device, InputOpenFailure& failure,
                                                   int& status) = 0;

    // Main thread: the configuration of the audio system or the bound device changed
    // (buffer size, sample rate, the device went away, the server shut down).
    virtual void setConfigurationChangeHandler(std::function<void()> handler) = 0;
    // Changes whenever the connection to the audio system is lost or replaced (a server may
    // drop Tessiro's connection and answer a new one at once): an output stream runs only on
    // the connection that was current when it started.
    virtual std::uint64_t connectionGeneration() { return 0; }
    // Called on a non-render thread for every overload (dropout) the system reports.
    virtual void setOverloadHandler(std::function<void()> handler) = 0;
    // Main thread: called with each channel message a source sent while no output stream ran,
    // which no render callback was there to take, in arrival order.
    virtual void setStoppedMidiHandler(std::function<void(const MidiInputEvent&)> handler) = 0;
    // Main thread: called, the way stopped MIDI is handed over, soon after a rendered cycle
    // took device MIDI, so that the main thread takes what the cycle left for it. After a call
    // the next comes only once awaitRenderedMidi() asks for it: the cycles in between share it,
    // however many there are. An empty handler asks for no more calls; a new one is armed.
    virtual void setRenderedMidiHandler(std::function<void()> handler) = 0;
    // Main thread: as the main thread takes what the cycles left, the next cycle that takes
    // device MIDI calls the handler again.
    virtual void awaitRenderedMidi() = 0;
    // Installs the observer of rendered cycles (null removes it); false when this audio system
    // offers none. Once it returns, a replaced observer is no longer called.
    virtual bool setRenderObserver(RenderObserver*) { return false; }
};

} // namespace tessiro
