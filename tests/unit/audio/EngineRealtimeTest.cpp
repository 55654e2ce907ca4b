/*
 * Renders 10001 simulated cycles, 10000 of them on a second thread, while the main thread
 * attaches, detaches and adjusts eight slots at random. The render thread counts its own
 * allocations, the instruments note the thread their destructor runs on, and the tap callback
 * collects sample times under a mutex. The results are read after the render thread has been
 * joined, the engine stopped and the slots emptied. A second test checks the allocation counter
 * itself, since a zero from a counter that counts nothing would prove nothing.
 */
#include "audio/AudioEngine.h"
#include "backends/sim/SimAudioSystem.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SineInstrument.h"
#include "midi/MidiRouter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace tessiro;

namespace {

// A sine voice that notes the thread it dies on.
class WatchedSine final : public SimInstrument {
public:
    // Keeps a reference to the counter, so the counter must outlive the instrument.
    explicit WatchedSine(std::atomic<int>& offMainDeaths, std::thread::id mainThread)
        : offMainDeaths_(offMainDeaths), mainThread_(mainThread) {
        const std::uint8_t noteOn[3] = {0x90, 69, 100};
        sine_.receiveMidi(0, noteOn, 3);
    }
    ~WatchedSine() override {
        // Atomic because the last owner may let go on a thread other than the main one while the
        // test goes on.
        if (std::this_thread::get_id() != mainThread_) offMainDeaths_.fetch_add(1);
    }

protected:
    void renderSound(std::uint32_t frames, float* left, float* right) noexcept override {
        sine_.render(frames, left, right);
    }

private:
    SineInstrument sine_;
    std::atomic<int>& offMainDeaths_;
    std::thread::id mainThread_;
};

} // namespace

TEST(EngineRealtime, cyclesAllocateNothingWhileTheMainThreadRewiresEightSlots) {
    SimClock clock;
    SimAudioSystem audio(&clock);
    SimAudioDevice device;
    device.description = {1, "system", "Speakers", 2, 0};
    audio.addDevice(device);
    audio.bindOutput(1);
    MidiRouter router(clock);

    std::mutex tapMutex;
    std::vector<std::int64_t> sumTimes;
    std::size_t slotBlocks = 0;
    AudioEngine engine(audio, router, 48000, [&](const TapBlock& b) {
        // Calls may come from another thread, so the results are changed under the lock, and the
        // final checks take it too.
        std::lock_guard guard(tapMutex);
        if (b.stream == TapBlock::sumStream)
            sumTimes.push_back(b.sampleTime);
        else
            ++slotBlocks;
    });
    std::atomic<int> offMainDeaths{0};
    const auto mainThread = std::this_thread::get_id();
    auto makeSine = [&] { return std::make_shared<WatchedSine>(offMainDeaths, mainThread); };
    for (int slot = 0; slot < 8; ++slot)
        engine.attach(slot, makeSine());
    std::string error;
    ASSERT_TRUE(engine.start(error));

    constexpr int cycles = 10000;
    // This extra cycle also gives a sum block, which is why the checks below use cycles + 1.
    audio.runCycle(64); // buffers of the simulated device reach their size
    std::atomic<bool> rendering{true};
    std::atomic<std::size_t> allocations{0};
    std::thread renderThread([&] {
        // Made inside the thread, because a guard counts its own thread's allocations; those of
        // the main thread, such as in makeSine(), stay out.
        test::AllocationGuard guard;
        for (int i = 0; i < cycles; ++i)
            audio.runCycle(64);
        allocations.store(guard.count());
        rendering.store(false);
    });

    std::mt19937 random(3);
    while (rendering.load()) {
        int slot = int(random() % 8);
        switch (random() % 8) {
        case 0:
            engine.attach(slot, makeSine());
            break;
        case 1:
            engine.detach(slot);
            break;
        case 2:
            engine.setGainDb(slot, -float(random() % 96));
            break;
        case 3:
            engine.setMasterVolume(float(random() % 100) / 100.f);
            break;
        case 4:
            engine.withSlotPaused(slot, [] {});
            break;
        case 5:
            engine.ringOut(slot, 0.01); // ends within a few cycles
            break;
        case 6:
            engine.removeEndedTails({});
            break;
        default:
            engine.collect();
            break;
        }
        std::this_thread::yield();
    }
    renderThread.join();
    engine.stop();
    // Empties the slots before the counts are read, so that instruments released here are also
    // checked for the thread they die on.
    for (int slot = 0; slot < 8; ++slot)
        engine.detach(slot);
    engine.collect();

    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(offMainDeaths.load(), 0);
    std::lock_guard guard(tapMutex);
    // Every cycle's sum block arrived, unless the tap thread fell behind and it was counted.
    EXPECT_LE(sumTimes.size(), std::size_t(cycles + 1));
    EXPECT_GE(sumTimes.size() + engine.droppedTapBlocks(), std::size_t(cycles + 1));
    // Strictly rising times allow gaps from dropped blocks but no repeated or reordered block.
    for (std::size_t i = 1; i < sumTimes.size(); ++i)
        ASSERT_GT(sumTimes[i], sumTimes[i - 1]);
    EXPECT_GT(slotBlocks, 0u);
}

TEST(EngineRealtime, theAllocationGuardCountsTheAllocationsOfItsOwnThread) {
    std::size_t countedThere = 0;
    test::AllocationGuard here;
    std::thread there([&] {
        test::AllocationGuard guard;
        auto a = std::make_unique<int>(1);
        std::vector<int> b(100);
        countedThere = guard.count();
    });
    there.join();
    std::size_t hereBefore = here.count(); // starting a thread allocates here
    auto kept = std::make_unique<int>(2);
    // One allocation for the int and one for the vector's 100 elements.
    EXPECT_EQ(countedThere, 2u);
    EXPECT_EQ(here.count(), hereBefore + 1);
}
