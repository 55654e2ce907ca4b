/*
 * The gate is driven with made-up times in seconds, so no test waits on a real clock.
 */
#include "util/RateGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tessiro;

namespace {

int passesOverTenSeconds(double tick, double& closest) {
    RateGate gate(30);
    int passes = 0;
    // Time 0 is a valid pass, so a negative value marks that there was none yet.
    double last = -1;
    closest = 1;
    const long steps = std::lround(10 / tick);
    for (long step = 0; step < steps; ++step) {
        // Multiplying the step avoids the rounding error that repeated addition would build up.
        const double now = double(step) * tick;
        if (!gate.pass(now)) continue;
        ++passes;
        if (last >= 0) closest = std::min(closest, now - last);
        last = now;
    }
    return passes;
}

} // namespace

TEST(RateGate, letsThroughThirtyTimesASecondHoweverOftenItIsAsked) {
    for (double tick : {0.001, 0.010, 0.030, 0.032}) {
        double closest = 0;
        const int passes = passesOverTenSeconds(tick, closest);
        // Ten seconds at 30 a second allow 300 passes, plus the one at time zero.
        EXPECT_LE(passes, 301) << tick;
        EXPECT_GE(passes, 270) << tick; // a tick just faster than the rate loses a little
        // Two passes may come closer than the full 1/30 s, but not closer than half of it.
        EXPECT_GE(closest, 1.0 / 60 - 1e-9) << tick;
    }
    double closest = 0;
    EXPECT_EQ(passesOverTenSeconds(0.1, closest), 100) << "a slower caller passes every time";
}

TEST(RateGate, aQuietWhileEarnsNoBurst) {
    RateGate gate(30);
    EXPECT_TRUE(gate.pass(0));
    EXPECT_TRUE(gate.pass(5));
    // Five quiet seconds are not saved up as passes: 1 ms and 16 ms after the last pass are
    // refused, and 34 ms exceeds the 33.3 ms period.
    EXPECT_FALSE(gate.pass(5.001));
    EXPECT_FALSE(gate.pass(5.016));
    EXPECT_TRUE(gate.pass(5.034));
}
