#pragma once

#include "backends/sim/SimClock.h"
#include "platform/MainLoop.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace tessiro {

// The main loop on virtual time. Nothing runs until the test calls runPending() or advance();
// due tasks then run in time order (equal times in the order they were scheduled).
class SimMainLoop final : public MainLoop {
public:
    explicit SimMainLoop(SimClock& clock) : clock_(clock) {}

    void post(std::function<void()> fn) override;
    TaskId postAfter(double seconds, std::function<void()> fn) override;
    TaskId startTimer(double intervalSeconds, std::function<void()> fn) override;
    void cancel(TaskId id) override;
    double now() const override { return clock_.uptime(); }

    // Runs everything due now (posted work included), repeatedly, until nothing is due.
    void runPending();
    // Moves the clock forward, running each due task at its own time.
    void advance(double seconds);
    // Number of scheduled tasks and timers not yet run or cancelled.
    size_t pendingCount() const;

private:
    struct Task {
        double due;
        double interval; // 0: once
        std::function<void()> fn;
    };
    bool runNextDue(double limit);

    SimClock& clock_;
    mutable std::mutex mutex_; // post() may come from other threads
    std::vector<std::function<void()>> posted_;
    std::map<std::pair<double, TaskId>, TaskId> order_;
    std::map<TaskId, Task> tasks_;
    TaskId nextId_ = 1;
};

} // namespace tessiro
