#include "support/AllocationCounter.h"
#include "unit/support/HostFixture.h"

#include <atomic>
#include <optional>
#include <thread>

using namespace tessiro;
using namespace tessiro::test;

namespace {
class HostRealtime : public HostFixture {};
} // namespace

// Cycles on their own thread with eight slots while the main thread reloads, mutes, changes
// levels and the master volume: nothing may allocate inside a cycle, and TSan (in the TSan
// build) watches for races between the two threads.
TEST_F(HostRealtime, cyclesAllocateNothingWhileTheMainThreadRewiresEightSlots) {
    auto& h = make();
    for (int i = 0; i < 8; ++i)
        h.slot(i).setPluginID(idOf(i % 2 ? organ : piano));
    startAndLoad();
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(h.slot(i).status.get(), SlotStatus::running()) << i;

    std::atomic<std::size_t> allocations{0};
    std::atomic<bool> done{false};
    std::optional<AllocationGuard> inCycle;
    audio.aroundRender = [&](bool entering) {
        if (entering) {
            inCycle.emplace();
        } else {
            allocations += inCycle->count();
            inCycle.reset();
        }
    };
    std::thread cycles([&] {
        std::uint8_t note = 40;
        while (!done.load()) {
            std::vector<MidiInputEvent> events{{0, 1, 0x90, note, 90}, {32, 1, 0x80, note, 0}};
            note = std::uint8_t(40 + (note + 7) % 40);
            audio.runCycle(64, std::move(events));
        }
    });
    for (int round = 0; round < 40; ++round) {
        auto& s = h.slot(round % 8);
        s.setMuted(round % 3 == 0);
        s.setGainDb(float(-(round % 12)));
        h.setMasterVolume(0.5f + float(round % 5) / 10);
        if (round % 4 == 0) s.setPluginID(idOf(round % 8 ? piano : organ));
        s.setHold(round % 5 == 0);
        loop.advance(0.01);
    }
    done = true;
    cycles.join();
    audio.aroundRender = nullptr;
    EXPECT_EQ(allocations.load(), 0u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(h.slot(i).status.get(), SlotStatus::running()) << i;
}
