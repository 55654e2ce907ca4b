#pragma once

#include <atomic>
#include <cstdint>

namespace tessiro {

// Lends one slot's instrument to the main thread between two render cycles, for a job that
// must not overlap the instrument's render (a state restore). The render thread offers the slot
// as it ends a cycle, so the job starts at the beginning of the idle part of the period; at the
// next cycle it takes the slot back unless the job has begun. Only a job still running then
// keeps the slot silent, one cycle at a time, and each such cycle is counted as missed.
class SlotHandover {
public:
    // Render thread, at the start of a cycle: never blocks or allocates. False while the job
    // runs: the slot stays silent this cycle.
    bool takeBack() noexcept {
        int phase = phase_.load(std::memory_order_acquire);
        // Offered but not begun: the slot plays this cycle and is offered again at its end.
        if (phase == offered &&
            phase_.compare_exchange_strong(phase, asked, std::memory_order_acq_rel))
            return true;
        if (phase != lent) return true;
        missed_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // Render thread: a cycle the slot stayed silent for another reason (withSlotPaused).
    void countMissed() noexcept { missed_.fetch_add(1, std::memory_order_relaxed); }
    // Render thread, at the end of a cycle, once it is done with the instrument.
    void offer() noexcept {
        // Mostly nobody asked: then a load is all it costs. One asking meanwhile is offered the
        // slot at the end of the next cycle.
        if (phase_.load(std::memory_order_acquire) != asked) return;
        int phase = asked;
        // Release: what this cycle did to the instrument is seen by the job that borrows it.
        phase_.compare_exchange_strong(phase, offered, std::memory_order_acq_rel);
    }

    // Main thread.
    void ask() { phase_.store(asked, std::memory_order_release); }
    // True once the slot is the main thread's until giveBack().
    bool tryBorrow() {
        int phase = offered;
        return phase_.compare_exchange_strong(phase, lent, std::memory_order_acq_rel);
    }
    // Ends a request that was never offered: true when withdrawn, false when the slot was
    // offered meanwhile (then tryBorrow).
    bool withdraw() {
        int phase = asked;
        return phase_.compare_exchange_strong(phase, idle, std::memory_order_acq_rel);
    }
    // Release: the job's changes are seen by the cycle that takes the slot back.
    void giveBack() { phase_.store(idle, std::memory_order_release); }
    std::uint64_t missedCycles() const { return missed_.load(std::memory_order_relaxed); }

private:
    enum : int { idle, asked, offered, lent };
    std::atomic<int> phase_{idle};
    std::atomic<std::uint64_t> missed_{0};
};

} // namespace tessiro
