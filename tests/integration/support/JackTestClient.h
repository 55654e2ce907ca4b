#pragma once

#include <jack/jack.h>
#include <readerwriterqueue/readerwriterqueue.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessiro {

// A helper JACK client that stands in for hardware and other programs in integration tests:
// - a device: audio ports registered as physical (JackPortIsPhysical|JackPortIsTerminal), so
//   the server lists them as hardware; its playback ports record what arrives, its capture
//   ports play a sine (or silence);
// - a MIDI keyboard: MIDI output ports that send queued messages in the process callback;
// - a listener: audio or MIDI input ports that record what arrives.
// Ports are added before activate(). The test thread queues and reads; the process callback
// plays and records through lock-free queues and preallocated buffers.
class JackTestClient {
public:
    // A client name no other test of this run uses: prefix + process id + a counter.
    static std::string uniqueName(std::string_view prefix);

    // Opens the client with exactly this name on the default server (never starts one).
    explicit JackTestClient(const std::string& name, double recordSeconds = 4);
    ~JackTestClient();
    JackTestClient(const JackTestClient&) = delete;
    JackTestClient& operator=(const JackTestClient&) = delete;

    bool isOpen() const { return client_ != nullptr; }
    const std::string& name() const { return name_; }
    jack_client_t* handle() const { return client_; }
    // "client:port" of the port with this short name.
    std::string portName(std::string_view shortName) const {
        return name_ + ":" + std::string(shortName);
    }

    // Before activate(). Each returns the port's index among ports of its kind (or -1).
    // A physical audio input is a playback channel of the device, a physical output a capture one.
    int addAudioInput(const std::string& shortName, bool physical = false);
    int addAudioOutput(const std::string& shortName, bool physical = false, double sineHz = 0,
                       float amplitude = 0.5f);
    int addMidiInput(const std::string& shortName);
    int addMidiOutput(const std::string& shortName);
    bool activate();
    void close();

    // Full names of the ports connected to this client's port `shortName`, sorted. Another
    // client's new connection shows here once the server has taken it into its graph.
    std::vector<std::string> connections(std::string_view shortName) const;

    // JACK metadata pretty-names; removed again on close().
    bool setPrettyName(const std::string& pretty);
    bool setPortPrettyName(std::string_view shortName, const std::string& pretty);

    // Xruns the server reported since this client opened. A busy machine causes them; a test
    // that compares cycles retries when one happened meanwhile.
    int xruns() const { return xruns_.load(); }

    // Makes every process cycle take this long (to cause an overload).
    void setProcessDelay(double seconds) { delayMicros_.store(long(seconds * 1e6)); }

    // --- MIDI -----------------------------------------------------------------------------
    struct MidiMessage {
        int port = 0; // index of the MIDI output (when sending) or input (when received)
        std::uint32_t frame = 0;
        std::vector<std::uint8_t> bytes;
    };
    // The cycle in which messages went out.
    struct Cycle {
        std::int64_t frameTime = -1; // JACK frame time of its first frame; -1: nothing was sent
        std::uint64_t hostTime = 0;  // CLOCK_MONOTONIC nanoseconds of its first frame
    };
    // Test thread: sends the messages together in the next cycle (in frame order per port) and
    // waits until they went out.
    Cycle sendMidi(std::vector<MidiMessage> messages, double timeoutSeconds = 5);
    struct ReceivedMidi {
        MidiMessage message;
        std::int64_t cycleStart = 0; // JACK frame time of the cycle's first frame
    };
    // Test thread: everything received so far on the MIDI inputs.
    const std::vector<ReceivedMidi>& receivedMidi();

    // --- audio ----------------------------------------------------------------------------
    // Test thread: what arrived on audio input `port` since activation (or the last
    // restartRecording()), up to the recording length.
    std::vector<float> recorded(int port) const;
    // JACK frame time of the first recorded frame (-1 before the first cycle).
    std::int64_t recordingStart() const { return recordingStart_.load(std::memory_order_acquire); }
    // Test thread: drops the recordings and records anew from the next cycle.
    void restartRecording();
    // Frames recorded so far (the same for every audio input).
    std::size_t recordedFrames() const { return recordedFrames_.load(std::memory_order_acquire); }

private:
    jack_port_t* registerPort(const std::string& shortName, const char* type, unsigned long flags);
    static constexpr std::size_t maxBytes = 16;
    static constexpr std::size_t maxBatch = 16;
    struct Port {
        jack_port_t* port = nullptr;
        double sineHz = 0;
        float amplitude = 0;
        double phase = 0;
        std::vector<float> recording; // audio inputs only, sized up front
    };
    struct RawMidi {
        int port = 0;
        std::uint32_t frame = 0;
        std::uint8_t size = 0;
        std::array<std::uint8_t, maxBytes> bytes{};
        std::int64_t cycleStart = 0;
    };
    struct Batch {
        std::size_t count = 0;
        std::array<RawMidi, maxBatch> messages{};
    };

    static int processCallback(jack_nframes_t frames, void* self);
    int process(jack_nframes_t frames) noexcept;
    jack_port_t* find(std::string_view shortName) const;

    std::string name_;
    jack_client_t* client_ = nullptr;
    bool active_ = false;
    std::size_t recordCapacity_ = 0;
    std::vector<Port> audioIn_, audioOut_, midiIn_, midiOut_;
    std::vector<jack_uuid_t> prettySubjects_;

    std::atomic<long> delayMicros_{0};
    std::atomic<int> xruns_{0};
    std::atomic<bool> restartRequested_{false};
    std::atomic<std::size_t> recordedFrames_{0};
    std::atomic<std::int64_t> recordingStart_{-1};

    moodycamel::ReaderWriterQueue<Batch> toSend_{64};
    moodycamel::ReaderWriterQueue<Cycle> sentCycles_{64};
    moodycamel::ReaderWriterQueue<RawMidi> received_{4096};
    std::vector<ReceivedMidi> receivedSoFar_;
};

} // namespace tessiro
