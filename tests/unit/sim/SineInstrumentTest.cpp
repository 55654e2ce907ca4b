/*
 * Checks the sine instrument that stands in for a real plugin, by comparing its samples with a
 * sine computed here. MIDI is sent first with a frame offset and takes effect when render()
 * reaches that frame, even if that is several calls later. The last test covers the saved state
 * and how it is restored.
 */
#include "backends/sim/SineInstrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace tessiro;

namespace {

// The frame counts from the start of the next render() call.
void send(PluginInstance& instrument, std::uint32_t frame, std::uint8_t status, std::uint8_t data1,
          std::uint8_t data2) {
    const std::uint8_t bytes[3] = {status, data1, data2};
    instrument.receiveMidi(frame, bytes, 3);
}

struct Rendered {
    std::vector<float> left, right;
};

Rendered render(PluginInstance& instrument, std::uint32_t frames) {
    // The buffers are filled with 9, a value these sines never reach, so silence passes only if
    // the instrument really writes zeros.
    Rendered out{std::vector<float>(frames, 9.f), std::vector<float>(frames, 9.f)};
    instrument.render(frames, out.left.data(), out.right.data());
    return out;
}

// Assumes 48000 frames a second and a phase of zero at n = 0, so callers count n from the frame
// where the note starts.
float expectedSine(double amplitude, double frequency, std::uint32_t n) {
    return float(amplitude * std::sin(2 * std::numbers::pi * frequency * n / 48000.0));
}

} // namespace

TEST(SineInstrument, playsANoteAtItsFrameWithVelocityScaledLevelOnBothChannels) {
    SineInstrument sine(48000);
    send(sine, 10, 0x90, 69, 64);
    Rendered out = render(sine, 256);

    for (std::uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(out.left[i], 0.f) << i;
    // Velocity 64 gives an amplitude of 0.5 * 64 / 127, about 0.252, and note 69 sounds at 440 Hz.
    for (std::uint32_t i = 10; i < 256; ++i)
        ASSERT_NEAR(out.left[i], expectedSine(0.5 * 64 / 127, 440, i - 10), 1e-5) << i;
    EXPECT_EQ(out.left, out.right);
    EXPECT_EQ(sine.activeVoices(), 1);
}

TEST(SineInstrument, endsVoicesOnNoteOffVelocityZeroAndAllNotesOff) {
    struct Case {
        const char* name;
        std::uint8_t status, data1, data2;
    };
    // The velocity 0 case uses status 0x91 although the note began with 0x90, so it ends the voice
    // from another channel.
    const Case cases[] = {{"note-off", 0x80, 60, 0},
                          {"note-on with velocity 0", 0x91, 60, 0},
                          {"all notes off", 0xB0, 123, 0},
                          {"all sound off", 0xB0, 120, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SineInstrument sine;
        send(sine, 0, 0x90, 60, 127);
        send(sine, 100, c.status, c.data1, c.data2);
        Rendered out = render(sine, 200);
        EXPECT_NE(out.left[50], 0.f);
        // The sound stops exactly at frame 100, with no fading tail.
        for (std::uint32_t i = 100; i < 200; ++i)
            ASSERT_EQ(out.left[i], 0.f) << i;
        EXPECT_EQ(sine.activeVoices(), 0);
    }
}

TEST(SineInstrument, keepsEventsBeyondOneRenderCallForTheNextPiece) {
    // The pieces add up to 256 * 3 + 232 = 1000 frames. The note-on at 300 falls at frame 44 of
    // the second piece and the note-off at 700 at frame 188 of the third.
    SineInstrument whole, pieces;
    for (auto* s : {&whole, &pieces}) {
        send(*s, 300, 0x90, 72, 100);
        send(*s, 700, 0x80, 72, 0);
    }
    Rendered all = render(whole, 1000);
    std::vector<float> joined;
    for (std::uint32_t frames : {256u, 256u, 256u, 232u}) {
        Rendered part = render(pieces, frames);
        joined.insert(joined.end(), part.left.begin(), part.left.end());
    }
    ASSERT_EQ(joined.size(), all.left.size());
    for (std::size_t i = 0; i < joined.size(); ++i)
        ASSERT_NEAR(joined[i], all.left[i], 1e-6) << i;
    EXPECT_NE(all.left[400], 0.f);
    EXPECT_EQ(all.left[800], 0.f);
}

TEST(SineInstrument, stateHoldsLevelAndTuningAndIgnoresUnknownOrMistypedKeys) {
    SineInstrument sine;
    sine.setLevel(0.2);
    sine.setTuning(-50);
    auto state = sine.fullState();
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, (PlistDictionary{{"level", 0.2}, {"tuning", -50.0}}));

    SineInstrument other;
    other.setFullState(*state);
    EXPECT_EQ(other.level(), 0.2);
    EXPECT_EQ(other.tuning(), -50);
    // Tuning is in cents, so -50 lowers the note by half a semitone, or 0.5 / 12 of an octave.
    EXPECT_NEAR(other.frequency(69), 440 * std::pow(2.0, -0.5 / 12), 1e-9);

    // The text for the level is ignored and 0.2 stays, the integer 100 is accepted as a tuning,
    // and the unknown key does no harm. The call still counts as a restore.
    other.setFullState({{"level", "loud"}, {"tuning", std::int64_t{100}}, {"colour", 3}});
    EXPECT_EQ(other.level(), 0.2);
    EXPECT_EQ(other.tuning(), 100);
    EXPECT_NEAR(other.frequency(69), 440 * std::pow(2.0, 1.0 / 12), 1e-9);
    EXPECT_EQ(other.stateRestores(), 2);
}
