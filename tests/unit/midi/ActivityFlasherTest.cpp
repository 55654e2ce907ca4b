/*
 * Drives an ActivityFlasher on a simulated main loop that is moved by hand with advance(), and
 * records its on/off callback in nine flags.
 */
#include "midi/ActivityFlasher.h"

#include "backends/sim/SimMainLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

using namespace tessiro;

namespace {

class ActivityFlasherTest : public ::testing::Test {
protected:
    SimClock clock{0};
    SimMainLoop loop{clock};
    std::array<bool, 9> lit{};
    // Declared after loop and lit, which it uses; the optional lets a test destroy it early.
    std::optional<ActivityFlasher> flasher{std::in_place, loop,
                                           [this](int index, bool on) { lit[index] = on; }};
};

TEST_F(ActivityFlasherTest, aDotStaysLitFor120msAfterItsFlash) {
    flasher->flash(3);
    EXPECT_TRUE(lit[3]);
    loop.advance(0.119);
    EXPECT_TRUE(lit[3]);
    loop.advance(0.002);
    EXPECT_FALSE(lit[3]);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(ActivityFlasherTest, aNewFlashKeepsTheDotLitRatherThanBeingCutShort) {
    flasher->flash(8);
    loop.advance(0.101);
    flasher->flash(8);
    flasher->flash(0);
    loop.advance(0.05); // past the first flash's 120 ms
    EXPECT_TRUE(lit[8]);
    // Now 0.13 s after the second flash of 8 and the flash of 0, so both are past 120 ms.
    loop.advance(0.08);
    EXPECT_FALSE(lit[8]);
    EXPECT_FALSE(lit[0]);
}

TEST_F(ActivityFlasherTest, ignoresOtherIndicesAndCancelsItsResetsWhenGone) {
    flasher->flash(9);
    flasher->flash(-1);
    EXPECT_EQ(loop.pendingCount(), 0u);
    flasher->flash(1);
    flasher.reset();
    EXPECT_EQ(loop.pendingCount(), 0u);
    loop.advance(1);
    // The cancelled reset never reaches the callback, so the flag stays as the flash left it.
    EXPECT_TRUE(lit[1]);
}

} // namespace
