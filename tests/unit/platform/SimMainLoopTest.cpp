/*
 * Drives the main loop with a simulated clock, so that time passes only when a test calls advance.
 * Tasks append to a string or bump a counter, and the tests then check order, due times,
 * cancellation and work queued from within a task.
 */
#include "backends/sim/SimMainLoop.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessiro;

TEST(SimMainLoop, runsDelayedWorkInTimeOrderAndNeverACancelledTask) {
    SimClock clock(0);
    SimMainLoop loop(clock);
    std::string order;
    loop.postAfter(0.3, [&] { order += "c"; });
    loop.postAfter(0.1, [&] { order += "a"; });
    TaskId cancelled = loop.postAfter(0.2, [&] { order += "X"; });
    loop.postAfter(0.2, [&] { order += "b"; });
    loop.post([&] { order += "0"; });
    loop.cancel(cancelled);

    loop.advance(0.15);
    EXPECT_EQ(order, "0a");
    EXPECT_DOUBLE_EQ(clock.uptime(), 0.15);
    loop.advance(1);
    EXPECT_EQ(order, "0abc");
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(SimMainLoop, tasksSeeTheClockAtTheirDueTime) {
    SimClock clock(10);
    SimMainLoop loop(clock);
    double seen = 0;
    loop.postAfter(0.5, [&] { seen = clock.uptime(); });
    loop.advance(2);
    EXPECT_DOUBLE_EQ(seen, 10.5);
}

TEST(SimMainLoop, repeatingTimerFiresUntilCancelledEvenFromItsOwnCallback) {
    SimClock clock(0);
    SimMainLoop loop(clock);
    int ticks = 0;
    // Declared ahead of the callback, which captures it by reference: the id is known only once
    // startTimer has returned, and the callback first needs it on the fifth tick.
    TaskId timer = 0;
    timer = loop.startTimer(0.1, [&] {
        if (++ticks == 5) loop.cancel(timer);
    });
    loop.advance(0.35);
    EXPECT_EQ(ticks, 3);
    loop.advance(10);
    EXPECT_EQ(ticks, 5);
}

TEST(SimMainLoop, workPostedFromATaskRunsInTheSamePass) {
    SimClock clock(0);
    SimMainLoop loop(clock);
    int runs = 0;
    loop.post([&] { loop.post([&] { ++runs; }); });
    loop.runPending();
    EXPECT_EQ(runs, 1);
}
