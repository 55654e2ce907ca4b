#pragma once

#include "platform/MainLoop.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace tessiro {

// The main loop of integration tests, on real time: work posted from any thread, and delayed
// tasks and timers once due, run only when the test thread pumps the loop.
class PumpedMainLoop final : public MainLoop {
public:
    void post(std::function<void()> fn) override;
    TaskId postAfter(double seconds, std::function<void()> fn) override;
    TaskId startTimer(double intervalSeconds, std::function<void()> fn) override;
    void cancel(TaskId id) override;

    // Runs the posted work and the due tasks (also those they post); returns how many ran.
    std::size_t pump();
    // Pumps every few milliseconds until the condition holds; false when the time-out passed.
    bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds = 10);
    // Pumps for a while, to let work arrive that should (or should not) come.
    void pumpFor(double seconds);
    // Posted work not yet run.
    std::size_t postedCount() const;

private:
    using Time = std::chrono::steady_clock::time_point;
    struct Task {
        Time due;
        std::chrono::steady_clock::duration interval{}; // zero: once
        std::function<void()> fn;
    };
    bool runOneDue();

    mutable std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
    std::map<TaskId, Task> tasks_;
    TaskId nextId_ = 1;
};

} // namespace tessiro
