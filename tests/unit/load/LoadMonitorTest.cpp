/*
 * Checks the figures shown about the running audio: render load, processor share, memory and
 * dropouts. RenderStats is tested directly with made-up time stamps; it turns the start and end of
 * a cycle into a load and finds gaps in the sample time. LoadMonitor is tested on a simulated
 * audio system, where rendering takes as long on the virtual clock as the test chooses and a
 * quarter-second timer publishes what was gathered. Most monitor tests therefore go in the same
 * order: start, wait out the settling window if dropouts matter, run cycles, then tick.
 */
#include "load/LoadMonitor.h"
#include "backends/sim/SimAudioSystem.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimMainLoop.h"
#include "backends/sim/SimProcessInfo.h"
#include "load/RenderStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tessiro;

namespace {

constexpr double rate = 48000;
constexpr std::uint32_t frames = 128;
constexpr double period = frames / rate;

// Does no work and takes no time itself; the time a cycle seems to need is added to the clock
// around it.
struct Silence final : RenderCallback {
    void render(AudioCycle&) noexcept override {}
};

// A monitor on the simulated audio system, whose render callback takes as long on the virtual
// clock as a test says.
class LoadMonitorTest : public ::testing::Test {
protected:
    LoadMonitorTest() {
        SimAudioDevice device;
        device.description = {1, "system", "Speakers", 2, 0};
        audio.addDevice(device);
        audio.bindOutput(1);
        std::string error;
        audio.start(silence, error);
        // The clock moves on entering the render, between the readings of a cycle's start and end,
        // so the monitor sees exactly renderSeconds as the time spent.
        audio.aroundRender = [this](bool entering) {
            if (entering) clock.advance(renderSeconds);
        };
        observers.push_back(monitor.dsp.observe([this](double v) { shownDsp.push_back(v); }));
    }

    // One cycle whose rendering takes this share of its period.
    void cycleAt(double load, std::uint32_t n = frames) {
        // At load 0.8 a cycle of 128 frames takes 0.8 * 128 / 48000 s, about 2.13 ms. It is set
        // back to 0 afterwards so that later cycles do not inherit it.
        renderSeconds = load * n / rate;
        audio.runCycle(n);
        renderSeconds = 0;
    }
    // The quarter-second timer fires once.
    void tick() { loop.advance(LoadMonitor::tickInterval); }
    // Past the settling window after start.
    void settle() {
        // The comparison includes equality, so the last tick lands strictly beyond the window.
        while (clock.uptime() - startedAt <= LoadMonitor::settlingSeconds)
            tick();
    }
    void start() {
        // Taken just before the monitor starts, so settle() measures from the same moment.
        startedAt = clock.uptime();
        monitor.start(rate);
    }

    // The order of the members matters: the monitor refers to the clock, loop, audio and process
    // above it, so it is built after them and destroyed before them. The observers come last, so
    // they are disconnected before shownDsp, which they write to, goes away.
    SimClock clock{1000};
    SimMainLoop loop{clock};
    SimAudioSystem audio{&clock};
    SimProcessInfo process;
    Silence silence;
    double renderSeconds = 0;
    double startedAt = 0;
    LoadMonitor monitor{loop, clock, audio, &process};
    std::vector<double> shownDsp;
    std::vector<Connection> observers;
};

} // namespace

TEST(RenderStats, loadIsTheRenderTimeOverTheCyclesDurationAndBadTimerSamplesAreIgnored) {
    struct Case {
        const char* name;
        double sampleRate;
        std::uint32_t frames;
        std::int64_t elapsedNanoseconds; // end reading minus start reading
        double load;
    };
    // The load is elapsed time * rate / frames. 480 frames at the fallback rate of 48 kHz last 10
    // ms, so 5 ms gives 0.5. Loads above 1 are kept: 64 frames last 1.33 ms, and 2.67 ms gives
    // 2.0.
    const Case cases[] = {
        {"2.9 ms of 128 frames at 44.1 kHz", 44100, 128, 2900000, 0.99914},
        {"half of a 256-frame cycle at 48 kHz", 48000, 256, 2666667, 0.5},
        {"a render longer than the cycle", 48000, 64, 2666667, 2.0},
        {"a clock that went backwards", 48000, 256, -1000, 0},
        {"a clock that stood still", 48000, 256, 0, 0},
        {"a cycle of no frames", 48000, 0, 1000000, 0},
        {"no usable sample rate falls back to 48 kHz", 0, 480, 5000000, 0.5},
        {"a sample rate that is not a number", std::numeric_limits<double>::quiet_NaN(), 480,
         5000000, 0.5},
    };
    SimClock clock;
    for (const auto& c : cases) {
        RenderStats stats(clock, c.sampleRate);
        const std::uint64_t begin = 5000000000;
        stats.cycleBegins(0, c.frames, begin);
        // Added as signed numbers, so that a negative elapsed time gives an end reading before the
        // start.
        stats.cycleEnds(c.frames, std::uint64_t(std::int64_t(begin) + c.elapsedNanoseconds));
        EXPECT_NEAR(stats.takePeakLoad(), c.load, 1e-4) << c.name;
        EXPECT_EQ(stats.takePeakLoad(), 0) << c.name << ": taking the peak clears it";
    }
}

TEST(RenderStats, theEndOfACycleWithoutItsStartIsNoSample) {
    SimClock clock;
    RenderStats stats(clock, rate);
    stats.cycleEnds(frames, 5000000000);
    EXPECT_EQ(stats.takePeakLoad(), 0);
    stats.cycleBegins(0, frames, 5000000000);
    stats.cycleEnds(frames, 5001000000);
    stats.cycleEnds(frames, 5002000000); // a second end for the same start
    // 1 ms of a 2.67 ms cycle is 0.375. Had the second end been paired with the old start, 2 ms
    // would have given 0.75.
    EXPECT_NEAR(stats.takePeakLoad(), 0.001 * rate / frames, 1e-9);
}

TEST(RenderStats, thePeakIsTheHighestCycleSinceItWasLastTaken) {
    SimClock clock;
    RenderStats stats(clock, rate);
    std::uint64_t t = 5000000000;
    // The highest load is in the middle, so neither keeping the first nor the last cycle would
    // pass.
    for (double load : {0.2, 0.7, 0.4}) {
        stats.cycleBegins(0, frames, t);
        t += std::uint64_t(load * period * 1e9);
        stats.cycleEnds(frames, t);
    }
    EXPECT_NEAR(stats.takePeakLoad(), 0.7, 1e-6);
}

TEST(RenderStats, onlyAForwardJumpOfMoreThanHalfASampleIsAGap) {
    struct Case {
        const char* name;
        std::vector<double> starts; // sample time of each 512-frame cycle
        std::uint64_t gaps;
    };
    // A cycle is expected to start where the previous one ended. In the last case 1024 comes
    // instead of 512, 1536 fits, and 3000 comes instead of 2048: two gaps.
    const Case cases[] = {
        {"the first cycle", {4096}, 0},
        {"contiguous cycles", {0, 512, 1024, 1536}, 0},
        {"a jump of 512 frames", {0, 512, 1536}, 1},
        {"a jump of a quarter sample", {0, 512.25}, 0},
        {"a jump backwards", {0, 512, 100}, 0},
        {"two jumps", {0, 1024, 1536, 3000}, 2},
    };
    SimClock clock;
    for (const auto& c : cases) {
        RenderStats stats(clock, rate);
        for (double start : c.starts)
            stats.cycleBegins(start, 512, 5000000000);
        EXPECT_EQ(stats.gaps(), c.gaps) << c.name;
    }
}

TEST_F(LoadMonitorTest, theShownDspRisesAtOnceAndFallsByThirtyPercentATickUntilTheStepIsTiny) {
    start();
    cycleAt(0.8);
    // From 0.8 the figure needs eleven falls to reach about 0.0158, where the next step would be
    // 0.0047, so twenty ticks are more than enough.
    for (int i = 0; i < 20; ++i)
        tick();
    ASSERT_GE(shownDsp.size(), 4u);
    EXPECT_NEAR(shownDsp[0], 0.8, 1e-6);
    EXPECT_NEAR(shownDsp[1], 0.56, 1e-6);
    EXPECT_NEAR(shownDsp[2], 0.392, 1e-6);
    // With one cycle and no further load, what is published is purely the fall: each value is 0.7
    // of the one before.
    for (std::size_t i = 1; i < shownDsp.size(); ++i) {
        EXPECT_NEAR(shownDsp[i], 0.7 * shownDsp[i - 1], 1e-6);
        EXPECT_GT(shownDsp[i - 1] - shownDsp[i], LoadMonitor::dspThreshold);
    }
    // Once a step would be 0.005 or less the figure rests.
    EXPECT_LE(0.3 * shownDsp.back(), LoadMonitor::dspThreshold);
    std::size_t published = shownDsp.size();
    tick();
    EXPECT_EQ(shownDsp.size(), published);

    cycleAt(0.3);
    cycleAt(0.95);
    cycleAt(0.5);
    tick();
    EXPECT_NEAR(monitor.dsp.get(), 0.95, 1e-6) << "the highest cycle of the tick";
}

TEST_F(LoadMonitorTest, smallMovesOfEveryFigureAreNotPublished) {
    // With a single processor, one second of processor time per second of clock is a share of 1.0,
    // which keeps the numbers below simple.
    process.processors = 1;
    process.resident = 500000000;
    start();
    EXPECT_EQ(monitor.ramBytes.get(), 500000000u);

    cycleAt(0.5);
    tick();
    cycleAt(0.503);
    tick();
    EXPECT_EQ(shownDsp.size(), 1u) << "a rise of 0.003";
    EXPECT_NEAR(monitor.dsp.get(), 0.5, 1e-6);

    // Half a core for the first second, then 0.1 % more for the next.
    process.cpu += 0.5;
    process.resident = *process.resident + 900000;
    tick();
    tick();
    EXPECT_NEAR(monitor.cpu.get(), 0.5, 1e-6);
    EXPECT_EQ(monitor.ramBytes.get(), 500000000u) << "a change of 900,000 bytes";
    process.cpu += 0.501;
    // The change is measured from the published figure, not from the previous reading, so small
    // moves in one direction add up until they are shown.
    process.resident = *process.resident + 200000; // 1,100,000 bytes from the shown figure
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_NEAR(monitor.cpu.get(), 0.5, 1e-6) << "a move of 0.001";
    EXPECT_EQ(monitor.ramBytes.get(), 501100000u);
}

TEST_F(LoadMonitorTest, cpuIsTheProcessShareOfAllProcessorsSampledOnceASecond) {
    process.processors = 8;
    start();
    for (int i = 0; i < 3; ++i) {
        process.cpu += 0.25; // one busy core
        tick();
    }
    EXPECT_EQ(monitor.cpu.get(), 0) << "not before a second has passed";
    // The fourth quarter completes the second: 1 s of processor time over 1 s on 8 processors is
    // 0.125.
    process.cpu += 0.25;
    tick();
    EXPECT_NEAR(monitor.cpu.get(), 0.125, 1e-9);

    // Sixteen busy cores on eight processors: the whole computer, no more.
    process.cpu += 16.0;
    for (int i = 0; i < 4; ++i)
        tick();
    // 16 s of processor time in one second on 8 processors would be 2.0; the figure is capped at
    // 1.0.
    EXPECT_EQ(monitor.cpu.get(), 1.0);
}

TEST_F(LoadMonitorTest, aClockThatStandsStillOrGoesBackGivesNoCpuFigureButMovesTheSampleOn) {
    process.processors = 1;
    start();
    for (int i = 0; i < 3; ++i)
        tick();
    process.cpu += 5.0;
    clock.set(startedAt - 1); // went back past the start
    // tick() is called directly, because advancing the loop would move the clock away from the
    // value just set.
    monitor.tick();
    EXPECT_EQ(monitor.cpu.get(), 0);
    // The five seconds were taken into the previous sample: the next one sees only its own.
    process.cpu += 0.5;
    // This is one second after the backward reading, so 0.5 s of processor time gives 0.5. With
    // the earlier five seconds still included the figure would be capped at 1.0.
    clock.set(startedAt);
    for (int i = 0; i < 4; ++i)
        monitor.tick();
    EXPECT_NEAR(monitor.cpu.get(), 0.5, 1e-9);
}

TEST_F(LoadMonitorTest, aFailingMemoryQueryKeepsTheLastFigure) {
    process.resident = 300000000;
    start();
    // An empty value stands for a query that fails.
    process.resident.reset();
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(monitor.ramBytes.get(), 300000000u);
}

TEST_F(LoadMonitorTest, dropoutsCountTheLargerOfGapsAndOverloadsInEachTick) {
    start();
    // Dropouts count only after the settling window, so it has to pass first.
    settle();
    cycleAt(0.1);
    audio.skipFrames(512);
    // A gap is noticed when the next cycle starts later than expected, so a skip needs a cycle
    // after it to be seen.
    cycleAt(0.1);
    tick();
    EXPECT_EQ(monitor.dropouts.get(), 1) << "one gap";

    audio.skipFrames(512);
    cycleAt(0.1);
    audio.triggerOverload();
    audio.triggerOverload();
    tick();
    EXPECT_EQ(monitor.dropouts.get(), 3) << "one gap and two overloads add 2";

    audio.skipFrames(64);
    cycleAt(0.1);
    audio.skipFrames(64);
    cycleAt(0.1);
    audio.triggerOverload();
    // The tick adds the larger of the two numbers, not their sum: first 1 and 0 add 1, then 1 and
    // 2 add 2, now 2 and 1 add 2, for a total of 5.
    tick();
    EXPECT_EQ(monitor.dropouts.get(), 5) << "two gaps and one overload add 2";

    monitor.resetDropouts();
    EXPECT_EQ(monitor.dropouts.get(), 0);
    // Another tick shows that the reset left nothing behind that would be counted later.
    tick();
    EXPECT_EQ(monitor.dropouts.get(), 0);
}

TEST_F(LoadMonitorTest, dropoutsWhileTheStreamSettlesAreNeverCounted) {
    start();
    cycleAt(0.1);
    for (int i = 0; i < 3; ++i) {
        audio.skipFrames(256);
        cycleAt(0.1);
        audio.triggerOverload();
    }
    // Stops just short of the window's end, so the gaps and overloads above are collected inside
    // it. They must be dropped there, not held back and counted once settling is over.
    loop.advance(LoadMonitor::settlingSeconds - 0.01); // ticks run; the gaps land in them
    settle();
    tick();
    EXPECT_EQ(monitor.dropouts.get(), 0);
    audio.triggerOverload();
    tick();
    EXPECT_EQ(monitor.dropouts.get(), 1) << "settled: counted from now on";
}

TEST_F(LoadMonitorTest, aRenderTimedOnABackwardClockOrACycleOfNoFramesShowsNoLoad) {
    start();
    // Replaces the fixture's hook: the end reading now lies 1 ms before the start.
    audio.aroundRender = [this](bool entering) {
        if (entering) clock.advance(-0.001);
    };
    audio.runCycle(frames);
    audio.aroundRender = nullptr;
    audio.runCycle(0);
    tick();
    EXPECT_EQ(monitor.dsp.get(), 0);
    // The figure was already 0, so nothing was published at all.
    EXPECT_TRUE(shownDsp.empty());
}

TEST_F(LoadMonitorTest, stoppingKeepsTheFiguresAndEndsEveryMeasurementUntilTheNextStart) {
    process.processors = 1;
    start();
    settle();
    cycleAt(0.6);
    audio.triggerOverload();
    process.cpu += 0.75;
    // Four ticks span a full second, so a processor sample that includes the 0.75 s is taken among
    // them.
    for (int i = 0; i < 4; ++i)
        tick();
    double dsp = monitor.dsp.get();
    double cpu = monitor.cpu.get();
    ASSERT_GT(dsp, 0);
    ASSERT_GT(cpu, 0);
    ASSERT_EQ(monitor.dropouts.get(), 1);

    monitor.stop();
    EXPECT_FALSE(monitor.isActive.get());
    EXPECT_EQ(monitor.stats(), nullptr);
    EXPECT_EQ(loop.pendingCount(), 0u) << "the timer is gone";
    // Load, an overload and five seconds after stop() must all leave the figures as they were,
    // which is why the values are compared exactly.
    cycleAt(0.9);
    audio.triggerOverload(); // nobody listens
    loop.advance(5);
    EXPECT_EQ(monitor.dsp.get(), dsp);
    EXPECT_EQ(monitor.cpu.get(), cpu);
    EXPECT_EQ(monitor.dropouts.get(), 1);

    start();
    EXPECT_TRUE(monitor.isActive.get());
    // A new start clears load and dropouts at once, while the processor share stays, since it
    // takes a second to measure a new one.
    EXPECT_EQ(monitor.dsp.get(), 0);
    EXPECT_EQ(monitor.dropouts.get(), 0);
    EXPECT_EQ(monitor.cpu.get(), cpu) << "until the first second's sample";
}

TEST_F(LoadMonitorTest, startingAgainStopsFirst) {
    start();
    start();
    EXPECT_EQ(loop.pendingCount(), 1u) << "one timer";
    settle();
    // If the first start's handler were still connected, this single overload would be counted
    // twice.
    audio.triggerOverload();
    tick();
    EXPECT_EQ(monitor.dropouts.get(), 1) << "one overload handler";
}

TEST_F(LoadMonitorTest, anAudioSystemWithoutRenderObserversStillCountsOverloads) {
    // Without an observer there are no cycle times, so neither load nor gaps can be measured.
    // Overloads arrive by a way of their own and are still counted.
    audio.refusesRenderObserver = true;
    start();
    settle();
    cycleAt(0.9);
    audio.skipFrames(512);
    cycleAt(0.9);
    audio.triggerOverload();
    tick();
    EXPECT_EQ(monitor.dsp.get(), 0);
    EXPECT_EQ(monitor.dropouts.get(), 1);
    EXPECT_TRUE(monitor.isActive.get());
}

TEST(LoadMonitor, withoutProcessInformationCpuAndMemoryStayZero) {
    SimClock clock;
    SimMainLoop loop{clock};
    SimAudioSystem audio{&clock};
    LoadMonitor monitor{loop, clock, audio, nullptr};
    monitor.start(rate);
    // Three seconds cover several processor samples, so the zeros are not merely figures that have
    // yet to be taken.
    loop.advance(3);
    EXPECT_TRUE(monitor.isActive.get());
    EXPECT_EQ(monitor.cpu.get(), 0);
    EXPECT_EQ(monitor.ramBytes.get(), 0u);
}
