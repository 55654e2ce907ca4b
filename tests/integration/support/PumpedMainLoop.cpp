/*
 * Queues closures under one mutex and runs them on whichever thread calls pump(), waitUntil() or
 * pumpFor(). Posted work waits in a vector in posting order, delayed tasks and timers in a map by
 * id. runOneDue() takes one closure at a time from either, and the other pumping methods build on
 * it. A due time is a lower bound: the task waits until the next pump.
 */
#include "integration/support/PumpedMainLoop.h"

#include <thread>

namespace tessiro {

namespace {

// Negative and NaN seconds both fail the comparison and become zero, so such a delay is due at
// once.
std::chrono::steady_clock::duration toDuration(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds > 0 ? seconds : 0));
}

} // namespace

void PumpedMainLoop::post(std::function<void()> fn) {
    std::lock_guard guard(mutex_);
    posted_.push_back(std::move(fn));
}

TaskId PumpedMainLoop::postAfter(double seconds, std::function<void()> fn) {
    std::lock_guard guard(mutex_);
    TaskId id = nextId_++;
    tasks_[id] = Task{std::chrono::steady_clock::now() + toDuration(seconds), {}, std::move(fn)};
    return id;
}

TaskId PumpedMainLoop::startTimer(double intervalSeconds, std::function<void()> fn) {
    std::lock_guard guard(mutex_);
    TaskId id = nextId_++;
    // At least one millisecond, because an interval of zero marks a one-time task, which
    // runOneDue() erases.
    auto interval = std::max(toDuration(intervalSeconds), toDuration(0.001));
    tasks_[id] = Task{std::chrono::steady_clock::now() + interval, interval, std::move(fn)};
    return id;
}

void PumpedMainLoop::cancel(TaskId id) {
    std::lock_guard guard(mutex_);
    tasks_.erase(id);
}

bool PumpedMainLoop::runOneDue() {
    std::function<void()> fn;
    {
        std::lock_guard guard(mutex_);
        // Posted work goes first; a due task gets its turn only when the queue is empty.
        if (!posted_.empty()) {
            fn = std::move(posted_.front());
            posted_.erase(posted_.begin());
        } else {
            auto now = std::chrono::steady_clock::now();
            auto due = tasks_.end();
            for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
                // The earliest due time wins; on a tie the strict comparison keeps the lower id,
                // which the map visits first.
                if (it->second.due <= now &&
                    (due == tasks_.end() || it->second.due < due->second.due)) {
                    due = it;
                }
            }
            if (due == tasks_.end()) return false;
            if (due->second.interval.count() == 0) {
                fn = std::move(due->second.fn);
                tasks_.erase(due);
            } else {
                fn = due->second.fn; // the timer stays; a cancel from fn still removes it
                // Counted from now, not from the missed time: a 10 ms timer pumped 35 ms late runs
                // once, without catching up.
                due->second.due = now + due->second.interval;
            }
        }
    }
    // Called with the mutex released, since fn may itself post or cancel and the mutex is not
    // recursive.
    fn();
    return true;
}

std::size_t PumpedMainLoop::pump() {
    std::size_t ran = 0;
    // Bounded, so that a timer that is always due cannot keep the test here.
    while (ran < 10000 && runOneDue())
        ++ran;
    return ran;
}

bool PumpedMainLoop::waitUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + toDuration(timeoutSeconds);
    for (;;) {
        pump();
        // Checked after a pump and before the deadline, so even a zero time-out gets one pump and
        // one check.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

void PumpedMainLoop::pumpFor(double seconds) {
    auto deadline = std::chrono::steady_clock::now() + toDuration(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // Takes in what arrived or came due during the last sleep; with zero seconds this is the only
    // pump.
    pump();
}

std::size_t PumpedMainLoop::postedCount() const {
    std::lock_guard guard(mutex_);
    return posted_.size();
}

} // namespace tessiro
