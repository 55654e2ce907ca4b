/*
 * Follows the load monitor through a start, a measured load, a stop and a second start. Simulated
 * time passes only inside the render callback, so the expected load is exact.
 */
#include "unit/support/HostFixture.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {

class HostLoad : public HostFixture {};

} // namespace

TEST_F(HostLoad, theLoadMonitorMeasuresTheEnginesCyclesFromStartToStop) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    EXPECT_FALSE(h.load().isActive.get());
    startAndLoad();
    ASSERT_TRUE(h.isRunning.get());
    EXPECT_TRUE(h.load().isActive.get());
    ASSERT_NE(h.load().stats(), nullptr);
    EXPECT_EQ(h.load().stats()->sampleRate(), 48000);

    // Rendering that takes three quarters of each 256-frame cycle.
    audio.aroundRender = [this](bool entering) {
        // A 256-frame cycle at 48 kHz lasts 5.33 ms, and this spends 4 ms of it. Moving the clock
        // on entry puts the whole time inside the measured render.
        if (entering) clock.advance(0.75 * 256 / 48000.0);
    };
    audio.runCycle(256);
    audio.runCycle(256);
    audio.aroundRender = nullptr;
    // The figure is published by work on the loop, not by the cycle itself.
    loop.advance(0.25);
    EXPECT_NEAR(h.load().dsp.get(), 0.75, 1e-3);

    h.stop();
    EXPECT_FALSE(h.load().isActive.get());
    EXPECT_EQ(h.load().stats(), nullptr);
    EXPECT_NEAR(h.load().dsp.get(), 0.75, 1e-3) << "the last figure stays";

    h.start();
    EXPECT_TRUE(h.load().isActive.get());
    // The 0.75 kept after the stop must not be shown as the load of the new run.
    EXPECT_EQ(h.load().dsp.get(), 0);
}
