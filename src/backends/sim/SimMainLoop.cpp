/*
 * Runs posted functions, delayed tasks and timers on a clock that moves only as the test asks.
 * tasks_ holds each task by id and order_ sorts the ids by due time, so the two must change
 * together under the mutex. runNextDue() takes one piece of work at a time, posted functions
 * first, and both runPending() and advance() loop over it.
 */
#include "backends/sim/SimMainLoop.h"

namespace tessiro {

void SimMainLoop::post(std::function<void()> fn) {
    std::lock_guard guard(mutex_);
    posted_.push_back(std::move(fn));
}

TaskId SimMainLoop::postAfter(double seconds, std::function<void()> fn) {
    std::lock_guard guard(mutex_);
    TaskId id = nextId_++;
    double due = clock_.uptime() + (seconds > 0 ? seconds : 0);
    tasks_[id] = Task{due, 0, std::move(fn)};
    // The id in the key breaks ties: of two tasks due at 2.0, the one with the lower id runs
    // first.
    order_[{due, id}] = id;
    return id;
}

TaskId SimMainLoop::startTimer(double intervalSeconds, std::function<void()> fn) {
    std::lock_guard guard(mutex_);
    TaskId id = nextId_++;
    // An interval of 0 would mark the task as one-shot in runNextDue(), so a timer gets a small
    // positive minimum.
    double interval = intervalSeconds > 1e-6 ? intervalSeconds : 1e-6;
    double due = clock_.uptime() + interval;
    tasks_[id] = Task{due, interval, std::move(fn)};
    order_[{due, id}] = id;
    return id;
}

void SimMainLoop::cancel(TaskId id) {
    std::lock_guard guard(mutex_);
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    // Finds the entry by the stored due time, which runNextDue() keeps equal to the key in order_.
    order_.erase({it->second.due, id});
    tasks_.erase(it);
}

bool SimMainLoop::runNextDue(double limit) {
    std::function<void()> fn;
    {
        std::unique_lock lock(mutex_);
        if (!posted_.empty()) {
            fn = std::move(posted_.front());
            posted_.erase(posted_.begin());
        } else {
            if (order_.empty()) return false;
            auto first = order_.begin();
            if (first->first.first > limit) return false;
            TaskId id = first->second;
            order_.erase(first);
            Task& task = tasks_.at(id);
            // An overdue task runs at the current time; the clock is not turned back.
            if (task.due > clock_.uptime()) clock_.set(task.due);
            // Copied, not moved: a timer needs it again, and the callback may cancel its own task
            // while running.
            fn = task.fn;
            if (task.interval > 0) {
                task.due += task.interval;
                order_[{task.due, id}] = id;
            } else {
                tasks_.erase(id);
            }
        }
    }
    // Called with the mutex released, so the callback can post, schedule or cancel without
    // deadlock.
    fn();
    return true;
}

void SimMainLoop::runPending() {
    while (runNextDue(clock_.uptime())) {
    }
}

void SimMainLoop::advance(double seconds) {
    double target = clock_.uptime() + seconds;
    while (runNextDue(target)) {
    }
    // With a 3-second timer started at 0, advance(10) runs it at 3, 6 and 9, and this step then
    // covers the last second.
    if (clock_.uptime() < target) clock_.set(target);
}

size_t SimMainLoop::pendingCount() const {
    std::lock_guard guard(mutex_);
    return tasks_.size() + posted_.size();
}

} // namespace tessiro
