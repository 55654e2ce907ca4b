/*
 * Copies each message the router hands to an instrument, an output writer or a record sink into a
 * public vector, in order of arrival, so that tests can compare whole sequences. The vectors grow
 * until a test clears them. They have no lock, so writing and reading must not overlap between
 * threads.
 */
#pragma once

#include "midi/MidiRouter.h"
#include "platform/AudioSystem.h"
#include "platform/PluginHost.h"

#include <cstdint>
#include <vector>

namespace tessiro::test {

// Recording fakes for router tests: an instrument, a MIDI output and a recorder sink.

// One message as a fake received it.
struct ReceivedMidi {
    std::uint32_t frame = 0;
    std::vector<std::uint8_t> bytes;
    // Lets a test compare frames and bytes together in one EXPECT_EQ.
    bool operator==(const ReceivedMidi&) const = default;
};

// An instrument that only remembers the MIDI it was given (allocates: not for render tests).
class RecordingInstrument final : public PluginInstance {
public:
    std::vector<ReceivedMidi> received;

    // Leaves out the frames, for tests that care about content and order alone.
    std::vector<std::vector<std::uint8_t>> bytes() const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& m : received)
            out.push_back(m.bytes);
        return out;
    }

    void setMaximumFramesToRender(std::uint32_t) override {}
    int outputBusCount() const override { return 1; }
    bool setOutputFormat(double, int) override { return true; }
    std::optional<PlistDictionary> fullState() override { return std::nullopt; }
    void setFullState(const PlistDictionary&) override {}
    void receiveMidi(std::uint32_t frame, const std::uint8_t* data,
                     std::size_t length) noexcept override {
        // Copies the bytes, so the caller's buffer may be reused. In a noexcept method a failed
        // allocation ends the program.
        received.push_back({frame, std::vector<std::uint8_t>(data, data + length)});
    }
    // Leaves both buffers untouched, so they hold no usable audio.
    void render(std::uint32_t, float*, float*) noexcept override {}
};

struct WrittenMidi {
    std::uint32_t destination = 0;
    ReceivedMidi message;
};

class RecordingOutput final : public MidiOutputWriter {
public:
    std::vector<WrittenMidi> written;
    void write(std::uint32_t destination, std::uint32_t frame, const std::uint8_t* bytes,
               std::size_t length) noexcept override {
        written.push_back({destination, {frame, std::vector<std::uint8_t>(bytes, bytes + length)}});
    }
};

// Has no equality operator; tests compare its fields one by one.
struct RecordedMidi {
    int slot = 0;
    std::uint64_t hostTime = 0;
    std::vector<std::uint8_t> bytes;
};

class RecordingSink final : public MidiRecordSink {
public:
    std::vector<RecordedMidi> recorded;
    void recordMidi(int slot, std::uint64_t hostTime, const std::uint8_t* bytes,
                    std::size_t length) override {
        recorded.push_back({slot, hostTime, std::vector<std::uint8_t>(bytes, bytes + length)});
    }
};

} // namespace tessiro::test
