/*
 * Checks that admit() returns true for a value another source sent lately, and that a full window
 * drops its oldest entry.
 */
#include "midi/DuplicateWindow.h"

#include <gtest/gtest.h>

using namespace tessiro;

TEST(DuplicateWindow, aBurstBeyondItsCapacityForgetsTheOldestFirst) {
    DuplicateWindow window;
    const auto n = static_cast<std::uint32_t>(DuplicateWindow::capacity);
    for (std::uint32_t value = 0; value < n; ++value)
        EXPECT_FALSE(window.admit(value, 1, 0));
    EXPECT_EQ(window.size(), DuplicateWindow::capacity);

    EXPECT_TRUE(window.admit(0, 2, 0.001)) << "the oldest is still known";
    EXPECT_FALSE(window.admit(0, 2, 0.001)) << "now forgotten; its own copy does not count";
    // The two calls before pushed out 0 and 1, so 2 is now the oldest.
    EXPECT_TRUE(window.admit(2, 2, 0.001));
    EXPECT_EQ(window.size(), DuplicateWindow::capacity);

    EXPECT_FALSE(window.admit(5, 2, 0.0061)) << "everything else is more than 5 ms old";
    EXPECT_EQ(window.size(), 1u);
}
