#include "backends/lv2/Lv2Instance.h"
#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"

#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// The host with SYNC on, on its own dummy server at a given buffer size, with the test synth
// in slot 1 reporting what the transport told it.
class HostJackTransport : public HostJackFixture,
                          public ::testing::WithParamInterface<std::uint32_t> {
protected:
    HostJackTransport() : HostJackFixture(Server::own) { plugins = &sharedHost(); }

    float seen(const char* symbol) {
        auto* synth = dynamic_cast<Lv2Instance*>(host->slot(0).unit.get());
        return synth ? synth->outputValue(symbol).value_or(-1) : -1;
    }
    TransportClock& clock() { return host->transport(); }
    // Beats of one cycle at the clock's tempo.
    double cycleBeats() { return GetParam() / 48000.0 * clock().tempo.get() / 60.0; }
};

} // namespace

TEST_P(HostJackTransport, theTestSynthHearsTempoPlayAndStopAsTheClockCountsThem) {
    const std::uint32_t frames = GetParam();
    prefs.setBool("syncEnabled", true);
    auto& h = make();
    h.slot(0).setPluginID(idOfUri(testSynthUri));
    h.setBufferSize(int(frames));
    ASSERT_TRUE(startAndLoad(20));
    ASSERT_EQ(h.actualBufferSize(), int(frames));

    // Connected while stopped: the tempo and a stationary position.
    ASSERT_TRUE(loop().waitUntil([&] { return seen("seen_positions") >= 1; }));
    EXPECT_EQ(seen("seen_tempo"), 120.0f);
    EXPECT_EQ(seen("seen_tempo_port"), 120.0f);
    EXPECT_EQ(seen("seen_speed"), 0.0f);
    EXPECT_EQ(seen("seen_beat"), 0.0f);

    clock().setTempo(90);
    ASSERT_TRUE(loop().waitUntil([&] { return seen("seen_tempo") == 90.0f; }));
    EXPECT_EQ(seen("seen_speed"), 0.0f);
    ASSERT_TRUE(loop().waitUntil([&] { return seen("seen_tempo_port") == 90.0f; }));

    clock().play();
    ASSERT_TRUE(
        loop().waitUntil([&] { return seen("seen_speed") == 1.0f && seen("seen_beat") > 1; }));
    // The synth counts its own beats between positions: it stays with the clock, never more
    // than the cycle in flight apart.
    for (int i = 0; i < 5; ++i) {
        loop().pumpFor(0.1);
        double clockBeat = clock().state().beat.load();
        EXPECT_NEAR(seen("seen_beat"), clockBeat, 1.01 * cycleBeats() + 1e-3) << i;
        EXPECT_NEAR(clock().state().samples.load() / 48000.0 * 1.5, clockBeat, 1e-6);
    }
    EXPECT_GT(clock().bar.get() * 4 + clock().beatInBar.get(), 5) << "the display moves";

    // A position per piece for cycles longer than a plug-in's largest block, none otherwise.
    float positions = seen("seen_positions");
    loop().pumpFor(0.3);
    if (frames > Lv2Instance::blockFrames) {
        EXPECT_GT(seen("seen_positions"), positions);
    } else {
        EXPECT_EQ(seen("seen_positions"), positions);
    }

    clock().stopPlaying();
    ASSERT_TRUE(loop().waitUntil([&] { return seen("seen_speed") == 0.0f; }));
    float frozen = seen("seen_beat");
    loop().pumpFor(0.2);
    EXPECT_EQ(seen("seen_beat"), frozen);
    EXPECT_NEAR(frozen, clock().state().beat.load(), 1e-3);

    clock().play(); // from the beginning of bar 1 again
    ASSERT_TRUE(loop().waitUntil([&] { return seen("seen_speed") == 1.0f; }));
    EXPECT_LT(seen("seen_beat"), frozen);
}

INSTANTIATE_TEST_SUITE_P(CycleSizes, HostJackTransport, ::testing::Values(64u, 8192u),
                         [](const auto& info) { return std::to_string(info.param) + "Frames"; });
