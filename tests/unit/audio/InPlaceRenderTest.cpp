#include "audio/AudioEngine.h"
#include "backends/sim/SimAudioSystem.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SineInstrument.h"
#include "midi/MidiRouter.h"
#include "platform/SharedTypes.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

using namespace tessiro;

namespace {

// Everything a run of the engine gives out: the outputs of every cycle, the tapped blocks of
// every stream in order, and the meters.
struct Heard {
    std::vector<float> left, right;
    std::map<int, std::vector<float>> taps; // per stream, the left side
    std::vector<float> peaks;
    bool operator==(const Heard&) const = default;
};

struct Played {
    Heard heard;
    std::vector<std::shared_ptr<SimInstrument>> instruments;
};

std::shared_ptr<SineInstrument> sineWithNote(int note) {
    auto sine = std::make_shared<SineInstrument>(48000);
    const std::uint8_t noteOn[3] = {0x90, std::uint8_t(note), 100};
    sine->receiveMidi(0, noteOn, 3);
    return sine;
}

// A gain ramp, a slot that turns broken after others played (the sum is built again), one
// that rings out into its slot under a new instrument, taps on some slots and the sum.
Played play(bool inPlace) {
    SimClock clock{100};
    SimAudioSystem audio{&clock};
    SimAudioDevice device;
    device.description = {1, "system", "Speakers", 2, 0};
    audio.addDevice(device);
    EXPECT_EQ(audio.bindOutput(1), 0);
    MidiRouter router{clock};
    std::mutex mutex;
    Played played;
    AudioEngine engine{audio, router, 48000, [&](const TapBlock& b) {
                           std::lock_guard guard(mutex);
                           auto& tap = played.heard.taps[b.stream];
                           tap.insert(tap.end(), b.channels[0], b.channels[0] + b.frames);
                       }};
    std::string error;
    EXPECT_TRUE(engine.start(error)) << error;

    auto ramped = sineWithNote(60);
    auto steady = std::make_shared<ConstantInstrument>(0.25f);
    auto broken = std::make_shared<ConstantInstrument>(0.5f);
    auto leaving = sineWithNote(67);
    auto coming = sineWithNote(72);
    auto last = std::make_shared<ConstantInstrument>(0.125f);
    played.instruments = {ramped, steady, broken, leaving, coming, last};
    for (auto& instrument : played.instruments) {
        instrument->setMaximumFramesToRender(maximumFramesToRender);
        if (inPlace) instrument->setRendersInPlace();
    }
    engine.attach(0, ramped, -6);
    engine.attach(1, steady);
    engine.attach(3, broken, -3);
    engine.attach(4, leaving);
    engine.attach(7, last, -12);
    engine.setTappedStreams(1u << 1 | 1u << 4 | 1u << TapBlock::sumStream);

    auto cycle = [&](std::uint32_t frames) {
        EXPECT_TRUE(audio.runCycle(frames));
        played.heard.left.insert(played.heard.left.end(), audio.outputLeft().begin(),
                                 audio.outputLeft().begin() + frames);
        played.heard.right.insert(played.heard.right.end(), audio.outputRight().begin(),
                                  audio.outputRight().begin() + frames);
        for (int slot = 0; slot < slotCount; ++slot)
            played.heard.peaks.push_back(engine.takePeak(slot));
    };
    cycle(256);
    engine.setGainDb(0, -20);
    cycle(64);
    // Built again from slots before it, one of them on a ramp.
    engine.setGainDb(0, -10);
    broken->setInvalidSample(std::numeric_limits<float>::quiet_NaN());
    cycle(256);
    EXPECT_TRUE(engine.ringOut(4, 1.0));
    engine.attach(4, coming, -6);
    cycle(256);
    cycle(5000); // longer than an instrument renders at once
    engine.stop();
    return played;
}

} // namespace

TEST(InPlaceRenderTest, instrumentsReadWhereTheyRenderedSoundAsThoseCopiedAndKeepTheirOwnBlocks) {
    const Played copied = play(false);
    const Played inPlace = play(true);
    ASSERT_EQ(copied.heard.taps.size(), 3u);
    EXPECT_TRUE(copied.heard == inPlace.heard);
    // The gain was applied on the way into the sum, never to the instrument's own block.
    EXPECT_EQ(inPlace.instruments[1]->ownLeft()[0], 0.25f);
    EXPECT_EQ(inPlace.instruments[5]->ownLeft()[0], 0.125f);
    EXPECT_NE(inPlace.instruments[0]->ownLeft()[100], 0.f);
}
