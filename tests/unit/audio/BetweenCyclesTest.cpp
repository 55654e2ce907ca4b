#include "audio/AudioEngine.h"
#include "backends/sim/SimAudioSystem.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimInstrument.h"
#include "midi/MidiRouter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace tessiro;

namespace {

constexpr std::uint32_t periodFrames = 64;

// Waits for a condition another thread makes true; a generous deadline only a fault reaches.
template <typename Condition> bool waitFor(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// A render thread with an idle part after every cycle: while the main thread asks for the slot,
// the next cycle waits until the job has begun, as a real period leaves time after the render.
// Once the job began, it runs `overlapped` more cycles (the ones a slow job overlaps), then
// waits for the job's end and runs `after` more.
class IdlePartDriver {
public:
    IdlePartDriver(SimAudioSystem& audio, int overlapped, int after)
        : audio_(audio), overlapped_(overlapped), after_(after) {}

    void start() {
        thread_ = std::thread([this] { run(); });
    }
    void join() { thread_.join(); }

    std::atomic<bool> asking{false};
    std::atomic<bool> jobStarted{false};
    std::atomic<bool> jobDone{false};
    std::atomic<int> overlappedRun{0};
    std::atomic<int> cyclesRun{0};
    std::vector<float> firstSamples; // per cycle; read after join()

private:
    void cycle() {
        audio_.runCycle(periodFrames);
        firstSamples.push_back(audio_.outputLeft()[0]);
        cyclesRun.fetch_add(1);
    }
    void run() {
        for (int guard = 0; !jobStarted.load() && guard < 100000; ++guard) {
            cycle();
            if (asking.load()) waitFor([&] { return jobStarted.load(); });
        }
        for (int i = 0; i < overlapped_; ++i) {
            cycle();
            overlappedRun.store(i + 1);
        }
        waitFor([&] { return jobDone.load(); });
        for (int i = 0; i < after_; ++i)
            cycle();
    }

    SimAudioSystem& audio_;
    const int overlapped_;
    const int after_;
    std::thread thread_;
};

class BetweenCyclesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimAudioDevice device;
        device.description = {1, "system", "Speakers", 2, 0};
        audio.addDevice(device);
        ASSERT_EQ(audio.bindOutput(1), 0);
        std::string error;
        ASSERT_TRUE(engine.start(error)) << error;
        engine.attach(0, kept);
        engine.attach(1, other);
    }

    // Runs the job between cycles while the driver plays, as a setup switch does.
    AudioEngine::BetweenCycles restore(IdlePartDriver& driver, const std::function<void()>& job) {
        driver.start();
        waitFor([&] { return driver.cyclesRun.load() >= 3; });
        driver.asking.store(true);
        auto result = engine.runBetweenCycles(0, [&] {
            driver.jobStarted.store(true);
            job();
        });
        driver.jobDone.store(true);
        driver.join();
        return result;
    }

    SimClock clock{100};
    SimAudioSystem audio;
    MidiRouter router{clock};
    AudioEngine engine{audio, router, 48000, {}};
    std::shared_ptr<ConstantInstrument> kept = std::make_shared<ConstantInstrument>(0.5f);
    std::shared_ptr<ConstantInstrument> other = std::make_shared<ConstantInstrument>(0.125f);
};

TEST_F(BetweenCyclesTest, aRestoreShorterThanTheIdlePartMissesNoCycle) {
    IdlePartDriver driver(audio, 0, 3);
    auto result = restore(driver, [&] { kept->setValue(0.25f); });

    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.missedCycles, 0u);
    EXPECT_EQ(kept->overlaps(), 0);
    const auto& samples = driver.firstSamples;
    ASSERT_GE(samples.size(), 6u);
    for (std::size_t i = 0; i + 3 < samples.size(); ++i)
        EXPECT_EQ(samples[i], 0.625f) << "cycle " << i;
    // The new sound plays from the very next cycle.
    for (std::size_t i = samples.size() - 3; i < samples.size(); ++i)
        EXPECT_EQ(samples[i], 0.375f) << "cycle " << i;
}

TEST_F(BetweenCyclesTest, aRestoreLongerThanTheIdlePartMissesOnlyTheCyclesItOverlaps) {
    IdlePartDriver driver(audio, 3, 2);
    auto result = restore(driver, [&] {
        kept->setValue(0.25f);
        ASSERT_TRUE(waitFor([&] { return driver.overlappedRun.load() == 3; }));
    });

    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.missedCycles, 3u);
    const auto& samples = driver.firstSamples;
    ASSERT_GE(samples.size(), 8u);
    const std::size_t n = samples.size();
    for (std::size_t i = 0; i < n - 5; ++i)
        EXPECT_EQ(samples[i], 0.625f) << "cycle " << i;
    // Only the kept slot falls silent, and only while the job runs.
    for (std::size_t i = n - 5; i < n - 2; ++i)
        EXPECT_EQ(samples[i], 0.125f) << "cycle " << i;
    for (std::size_t i = n - 2; i < n; ++i)
        EXPECT_EQ(samples[i], 0.375f) << "cycle " << i;
}

TEST_F(BetweenCyclesTest, withoutCyclesTheJobStillRunsOnceTheWaitGivesUp) {
    engine.stop();
    bool ran = false;
    auto result = engine.runBetweenCycles(0, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(result.ran);
    EXPECT_EQ(result.missedCycles, 0u);
}

// Restores hammered against a free-running render thread never overlap a render.
TEST_F(BetweenCyclesTest, restoresAgainstARenderingThreadNeverOverlapARender) {
    std::atomic<bool> done{false};
    std::thread renderThread([&] {
        while (!done.load())
            audio.runCycle(periodFrames);
    });
    int ran = 0;
    for (int i = 0; i < 200; ++i) {
        auto result = engine.runBetweenCycles(0, [&] {
            kept->setFullState({{"step", double(i)}});
            ++ran;
        });
        EXPECT_TRUE(result.ran);
    }
    done.store(true);
    renderThread.join();
    EXPECT_EQ(ran, 200);
    EXPECT_EQ(kept->overlaps(), 0);
    EXPECT_EQ(kept->stateRestores(), 200);
}

} // namespace
