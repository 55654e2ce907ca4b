#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

namespace tessiro {

// Keeps the render thread out of one plug-in's run() while another thread must have the
// plug-in alone: work kept apart from run(), a preset's state restored. The render thread
// never waits for it: while the gate is closed it skips the plug-in.
class Lv2RunGate {
public:
    // Render thread: never blocks or allocates. False while the gate is closed; when true,
    // leave() follows the run().
    bool enter() noexcept {
        // Both sequentially consistent, as in close() and waitUntilLeft(): either this sees
        // the gate closed, or the closing thread sees this run under way.
        inside_.store(true);
        if (closers_.load() == 0) return true;
        inside_.store(false, std::memory_order_release);
        return false;
    }
    // Render thread: never blocks or allocates.
    void leave() noexcept { inside_.store(false, std::memory_order_release); }
    // Render thread, between enter() and leave(): closed since, by work the run scheduled.
    bool isClosed() const noexcept { return closers_.load(std::memory_order_acquire) > 0; }

    // Any thread; a run already under way goes on. Each close() is undone by one open().
    void close() noexcept { closers_.fetch_add(1); }
    // Release: what the closing thread did to the plug-in is seen by the next run().
    void open() noexcept { closers_.fetch_sub(1, std::memory_order_release); }
    // Any thread but the render thread, with the gate closed: waits for the run under way to
    // end, as long as it takes or at most `limit`; false when it did not end in time.
    bool waitUntilLeft(std::optional<std::chrono::steady_clock::duration> limit = {}) const {
        const auto started = std::chrono::steady_clock::now();
        while (inside_.load()) {
            if (limit && std::chrono::steady_clock::now() - started > *limit) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        return true;
    }

private:
    std::atomic<std::uint32_t> closers_{0};
    std::atomic<bool> inside_{false};
};

} // namespace tessiro
