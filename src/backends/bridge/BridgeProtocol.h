#pragma once

#include "util/Bytes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What Tessiro and a tessiro-bridge process say to each other: one shared-memory block for the
// audio cycle, and framed control messages over a socket pair for everything else.
namespace tessiro::bridge {

// The bridge's end of the socket pair, as it finds it when started.
constexpr int controlFd = 3;

// Frames one cycle may ask for: the engine's largest block.
constexpr std::uint32_t blockFrames = 8192;
// MIDI events one cycle carries; more wait for the next cycle.
constexpr std::uint32_t maxMidiEvents = 512;
// Channel messages only: system and sysex messages never reach an instrument.
constexpr std::uint32_t maxMidiBytes = 3;
// The largest control message either side accepts (a plug-in's state with its samples).
constexpr std::uint32_t maxMessageBytes = 64u << 20;
// Control ports whose values the bridge shows the host, by port index; ports past it are
// edited all the same, but their values are not shown.
constexpr std::uint32_t maxControlPorts = 2048;
// The longest file path or parameter URI an editor message carries.
constexpr std::uint32_t maxPathBytes = 4096;

struct MidiEvent {
    std::uint32_t frame;
    std::uint32_t size;
    std::uint8_t bytes[4];
};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<float>::is_always_lock_free);

// The shared-memory block, written by both processes. The host only ever compares `done`, and
// checks `renderedFrames` before it reads audio: whatever the bridge writes costs its slot only.
struct SharedBlock {
    static constexpr std::uint32_t magicValue = 0x54425233; // "TBR3"
    std::uint32_t magic;
    std::uint32_t size;
    // Futex words. The host raises `request` to ask for a cycle; the bridge sets `done` to the
    // same number once the cycle's audio is written.
    alignas(64) std::atomic<std::uint32_t> request;
    alignas(64) std::atomic<std::uint32_t> done;
    // Raised by the host while it sleeps on `done`: the bridge spares the wake-up otherwise.
    alignas(64) std::atomic<std::uint32_t> hostWaiting;
    alignas(64) std::uint32_t frames; // host: frames of the cycle asked for
    std::int32_t renderPriority;      // host: real-time priority of its render thread, or 0
    std::uint32_t midiCount;          // host
    MidiEvent midi[maxMidiEvents];    // host
    std::uint32_t renderedFrames;     // bridge
    float left[blockFrames];          // bridge
    float right[blockFrames];         // bridge
    // For the editor, written by the bridge's control thread about 30 times a second and after
    // every message: each control port's value, the sequence number of the last setControl
    // taken in, and a count that moves whenever the plug-in reported a file.
    alignas(64) std::atomic<std::uint32_t> valuesPublished; // bridge: 0 until there are values
    std::atomic<std::uint32_t> editsTaken;                  // bridge
    std::atomic<std::uint32_t> filesReported;               // bridge
    std::atomic<float> controls[maxControlPorts];           // bridge
};

enum class MessageType : std::uint32_t {
    load = 1,  // host: rate, LV2 path, plug-in URI, nominal frames (memfd attached) -> loaded
    loaded,    // bridge: ok, output bus count, error text
    maxFrames, // host: frames (no answer)
    getState,  // host -> state
    state,     // bridge: present, binary property list
    setState,  // host: binary property list -> stateSet
    stateSet,  // bridge
    setFormat, // host: rate, channels -> formatSet
    formatSet, // bridge: accepted
    quit,      // host (no answer)
    reset,     // host -> resetDone
    resetDone, // bridge
    getMemory, // host -> memory
    memory,    // bridge: known, bytes (its own share of the memory it touches)
    // The editor's.
    setControl,    // host: sequence number, port index, value (no answer)
    setFile,       // host: parameter URI, path (no answer)
    getFiles,      // host -> files
    files,         // bridge: count, then parameter URI and path for each
    savePreset,    // host: name, preset folder -> presetSaved
    presetSaved,   // bridge: ok, the preset's file
    nominalFrames, // host: frames (no answer)
};

struct Message {
    MessageType type{};
    Bytes payload;
};

// Builds a payload field by field.
class PayloadWriter {
public:
    void u32(std::uint32_t value);
    void f64(double value);
    void bytes(const std::uint8_t* data, std::size_t size);
    void text(const std::string& value);
    Bytes take() { return std::move(data_); }

private:
    Bytes data_;
};

// Reads a payload field by field; every read checks the room left, and once one fails all
// further reads fail too.
class PayloadReader {
public:
    explicit PayloadReader(const Bytes& data) : data_(data) {}
    std::optional<std::uint32_t> u32();
    std::optional<double> f64();
    std::optional<Bytes> bytes();
    std::optional<std::string> text();
    bool ok() const { return ok_; }

private:
    bool take(void* out, std::size_t size);
    const Bytes& data_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

// Blocking, with a time-out in milliseconds (negative: none). False when the peer is gone, the
// time ran out or the message is malformed. `fd` passes one descriptor along (or -1).
bool sendMessage(int socket, const Message& message, int fd = -1);
bool receiveMessage(int socket, Message& message, int timeoutMs, int* fd = nullptr);

} // namespace tessiro::bridge
