#include "backends/qt/QtMainLoop.h"

#include <QMetaObject>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace tessiro {

namespace {

class Receiver final : public QObject {
public:
    explicit Receiver(QtMainLoop& loop) : loop_(loop) {}

protected:
    void timerEvent(QTimerEvent*) override { loop_.wake(); }

private:
    QtMainLoop& loop_;
};

// Rounded up: a wake-up before the earliest task is due would find nothing to run.
int millisecondsUntil(double seconds) {
    if (!(seconds > 0)) return 0;
    return int(std::min(std::ceil(seconds * 1000.0), double(INT32_MAX)));
}

} // namespace

QtMainLoop::QtMainLoop() : receiver_(std::make_unique<Receiver>(*this)) {}

QtMainLoop::~QtMainLoop() {
    if (qtTimer_) receiver_->killTimer(qtTimer_);
}

void QtMainLoop::post(std::function<void()> fn) {
    // Queued to an object of the main thread: safe from any thread.
    QMetaObject::invokeMethod(
        receiver_.get(),
        [this, fn = std::move(fn)] {
            fn();
            // Tasks already due but waiting for company go now, with this wake-up.
            if (!tasks_.empty() && firstDue_ <= now()) runDue();
        },
        Qt::QueuedConnection);
}

TaskId QtMainLoop::postAfter(double seconds, std::function<void()> fn) {
    return schedule(seconds, false, std::move(fn));
}

TaskId QtMainLoop::startTimer(double intervalSeconds, std::function<void()> fn) {
    return schedule(intervalSeconds, true, std::move(fn));
}

TaskId QtMainLoop::schedule(double seconds, bool repeating, std::function<void()> fn) {
    const double delay = seconds > 0 ? seconds : 0;
    // A repeating task needs an interval the clock can tell from none.
    const double interval = repeating ? std::max(delay, 1e-3) : 0;
    TaskId id = nextId_++;
    tasks_[id] = Task{now() + (repeating ? interval : delay), interval,
                      std::min(lateness * delay, maxLateness),
                      std::make_shared<std::function<void()>>(std::move(fn))};
    arm();
    return id;
}

void QtMainLoop::cancel(TaskId id) {
    if (tasks_.erase(id)) arm();
}

void QtMainLoop::wake() {
    receiver_->killTimer(qtTimer_);
    qtTimer_ = 0;
    runDue();
}

void QtMainLoop::runDue() {
    const double at = now();
    std::vector<std::pair<double, TaskId>> due;
    for (const auto& [id, task] : tasks_)
        if (task.due <= at) due.emplace_back(task.due, id);
    std::sort(due.begin(), due.end());
    for (const auto& entry : due) {
        auto task = tasks_.find(entry.second);
        // Cancelled by a task that ran before it, or run already from a nested event loop.
        if (task == tasks_.end() || task->second.due > at) continue;
        // Keep the callable alive: it may cancel its own task while it runs.
        auto fn = task->second.fn;
        if (task->second.interval > 0) {
            Task& t = task->second;
            t.due += t.interval;
            if (t.due <= at) t.due = at + t.interval; // fallen behind: no burst to catch up
        } else {
            tasks_.erase(task);
        }
        // Armed before it runs: a task may run a nested event loop (a dialog).
        arm();
        (*fn)();
    }
    arm();
}

void QtMainLoop::arm() {
    double wakeAt = std::numeric_limits<double>::infinity();
    firstDue_ = wakeAt;
    for (const auto& [id, task] : tasks_) {
        firstDue_ = std::min(firstDue_, task.due);
        wakeAt = std::min(wakeAt, task.due + task.late);
    }
    if (qtTimer_ && wakeAt == armedFor_) return;
    if (qtTimer_) receiver_->killTimer(qtTimer_);
    qtTimer_ = 0;
    if (tasks_.empty()) return;
    qtTimer_ = receiver_->startTimer(millisecondsUntil(wakeAt - now()), Qt::PreciseTimer);
    armedFor_ = wakeAt;
}

} // namespace tessiro
