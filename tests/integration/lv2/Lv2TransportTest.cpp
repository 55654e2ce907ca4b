/*
 * Checks when an instance is told the transport's position and what it is told. The test plays the
 * engine: it changes the requested tempo or the command counter, advances the transport record,
 * then renders the same number of frames. What the synth received is read back from its output
 * ports, including a count of the positions that arrived.
 */
#include "integration/lv2/Lv2TestSupport.h"
#include "transport/TransportState.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// The test synth on a transport record that the test advances as the engine would.
struct Follower {
    // A failed creation leaves the instance null, so each test asserts on it before running a
    // cycle.
    Follower() : instance(createInstance(testSynthUri)) {
        if (instance) instance->connectTransport(state);
    }
    // One cycle: the transport's advance, then the instrument's render of the whole cycle.
    void cycle(std::uint32_t frames) {
        // Has to come before the render, which works with the position this call prepares.
        state.willRender(frames);
        left.resize(frames);
        right.resize(frames);
        instance->render(frames, left.data(), right.data());
    }
    // A missing port reads as -1, a value that no step expects.
    float seen(const char* symbol) const { return instance->outputValue(symbol).value_or(-1); }
    // Each increment is one press: from a standstill the first starts the transport, the second
    // stops it and the third starts it again.
    void play() { state.command.fetch_add(1); }

    // Declared before the instance, which is therefore destroyed first, while the record it is
    // connected to still exists.
    TransportState state;
    std::unique_ptr<Lv2Instance> instance;
    std::vector<float> left, right;
};

// For example, 512 frames are 0.016 beats at tempo 90 and about 0.0213 at 120.
double beats(double frames, double tempo) {
    return frames / testRate * tempo / 60.0;
}

} // namespace

TEST(Lv2Transport, anInstanceLeftUnconnectedGetsNoPositionAndKeepsItsTempoPort) {
    auto instance = createInstance(testSynthUri);
    ASSERT_TRUE(instance);
    // Advanced in step with the instance but never connected to it, so neither its tempo of 90 nor
    // its playing may show up.
    TransportState state;
    state.requestedTempo.store(90);
    state.command.store(1);
    std::vector<float> left(512), right(512);
    for (int i = 0; i < 4; ++i) {
        state.willRender(512);
        instance->render(512, left.data(), right.data());
    }
    EXPECT_EQ(instance->outputValue("seen_positions"), 0.0f);
    EXPECT_EQ(instance->outputValue("seen_tempo_port"), 120.0f); // the port's default
    EXPECT_EQ(instance->outputValue("no_such_port"), std::nullopt);
}

TEST(Lv2Transport, aPositionArrivesOnceAfterConnectingAndWheneverTempoOrSpeedJump) {
    Follower f;
    ASSERT_TRUE(f.instance);
    struct Step {
        const char* what;
        std::function<void()> action;
        float tempo, beat, speed, positions;
    };
    const float cycleAt120 = float(beats(512, 120));
    // The steps build on each other and cannot be reordered. The beat is the one at the start of
    // the step's cycle, so Play still shows 0, and the tempo change after two cycles at 90 shows
    // 0.032. The last column is a running total that goes up only when a new position was sent.
    const std::vector<Step> steps = {
        {"first cycle after connecting", [] {}, 120, 0, 0, 1},
        {"stationary: nothing new", [] {}, 120, 0, 0, 1},
        {"a tempo while stopped", [&] { f.state.requestedTempo.store(90); }, 90, 0, 0, 2},
        {"Play", [&] { f.play(); }, 90, 0, 1, 3},
        {"playing on: the plug-in counts itself", [] {}, 90, float(beats(512, 90)), 1, 3},
        {"a tempo while playing", [&] { f.state.requestedTempo.store(120); }, 120,
         float(beats(1024, 90)), 1, 4},
        {"at the new rate", [] {}, 120, float(beats(1024, 90)) + cycleAt120, 1, 4},
        {"Stop", [&] { f.play(); }, 120, float(beats(1024, 90)) + 2 * cycleAt120, 0, 5},
        {"stopped: frozen", [] {}, 120, float(beats(1024, 90)) + 2 * cycleAt120, 0, 5},
        {"Play again starts at bar 1", [&] { f.play(); }, 120, 0, 1, 6},
    };
    for (const Step& step : steps) {
        step.action();
        f.cycle(512);
        EXPECT_EQ(f.seen("seen_tempo"), step.tempo) << step.what;
        EXPECT_EQ(f.seen("seen_tempo_port"), step.tempo) << step.what;
        EXPECT_NEAR(f.seen("seen_beat"), step.beat, 1e-5) << step.what;
        EXPECT_EQ(f.seen("seen_speed"), step.speed) << step.what;
        EXPECT_EQ(f.seen("seen_positions"), step.positions) << step.what;
    }
}

TEST(Lv2Transport, aLongCycleRenderedInPiecesGivesEachPieceItsPosition) {
    Follower f;
    ASSERT_TRUE(f.instance);
    f.play();
    f.cycle(10000); // pieces of 4096, 4096, 1808
    EXPECT_EQ(f.seen("seen_positions"), 3.0f);
    EXPECT_NEAR(f.seen("seen_beat"), beats(8192, 120), 1e-5) << "the last piece's own position";
    // The playing transport needs no new position for the first piece, so only two are added. The
    // last piece starts at frame 10000 + 8192 = 18192.
    f.cycle(10000);
    EXPECT_EQ(f.seen("seen_positions"), 5.0f) << "the first piece goes on without one";
    EXPECT_NEAR(f.seen("seen_beat"), beats(18192, 120), 1e-4);

    // The engine may hand one cycle over in several calls: they continue the cycle.
    f.state.willRender(8192);
    f.instance->render(4096, f.left.data(), f.right.data());
    f.instance->render(4096, f.left.data(), f.right.data());
    // 20000 frames have gone before, and the second call starts 4096 frames into this cycle.
    EXPECT_NEAR(f.seen("seen_beat"), beats(20000 + 4096, 120), 1e-4);
}

TEST(Lv2Transport, aResetPluginIsToldThePositionAgain) {
    Follower f;
    ASSERT_TRUE(f.instance);
    // Differs from the default of 120, so the final check can tell a position sent again from a
    // synth that is merely back at its defaults.
    f.state.requestedTempo.store(90);
    f.cycle(512);
    f.cycle(512);
    // Shows that the unchanged transport sends nothing more by itself, which leaves the reset as
    // the reason for the position below.
    ASSERT_EQ(f.seen("seen_positions"), 1.0f);
    f.instance->reset(); // the synth forgets the transport it was told
    f.cycle(512);
    EXPECT_EQ(f.seen("seen_positions"), 1.0f) << "counted afresh since the reset";
    EXPECT_EQ(f.seen("seen_tempo"), 90.0f);
}
