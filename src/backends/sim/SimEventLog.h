#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

namespace tessiro {

// A fixed-size log one thread appends to (the render thread included: no allocation, no lock)
// and any thread reads. Entries beyond the capacity are counted, not kept.
template <class T, std::size_t Capacity> class SimEventLog {
public:
    // Render thread: never blocks or allocates.
    void append(const T& entry) noexcept {
        std::size_t n = count_.load(std::memory_order_acquire);
        if (n >= Capacity) {
            lost_.fetch_add(1, std::memory_order_acq_rel);
            return;
        }
        entries_[n] = entry;
        // Publishes the entry written above to readers that load the count.
        count_.store(n + 1, std::memory_order_release);
    }

    std::vector<T> entries() const {
        std::size_t n = count_.load(std::memory_order_acquire);
        return std::vector<T>(entries_.begin(), entries_.begin() + n);
    }
    std::size_t size() const { return count_.load(std::memory_order_acquire); }
    std::size_t lost() const { return lost_.load(std::memory_order_acquire); }
    // Only while the writer is idle.
    void clear() {
        count_.store(0, std::memory_order_release);
        lost_.store(0, std::memory_order_release);
    }

private:
    std::array<T, Capacity> entries_{};
    std::atomic<std::size_t> count_{0};
    std::atomic<std::size_t> lost_{0};
};

} // namespace tessiro
