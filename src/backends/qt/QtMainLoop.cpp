#include "backends/qt/QtMainLoop.h"

#include <QMetaObject>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tessiro {

namespace {

class Receiver final : public QObject {
public:
    explicit Receiver(QtMainLoop& loop) : loop_(loop) {}

protected:
    void timerEvent(QTimerEvent* event) override { loop_.fire(event->timerId()); }

private:
    QtMainLoop& loop_;
};

int milliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return int(std::min(std::lround(seconds * 1000.0), long(INT32_MAX)));
}

} // namespace

QtMainLoop::QtMainLoop() : receiver_(std::make_unique<Receiver>(*this)) {}

QtMainLoop::~QtMainLoop() {
    for (const auto& [id, task] : tasks_)
        receiver_->killTimer(task.qtTimer);
}

void QtMainLoop::post(std::function<void()> fn) {
    // Queued to an object of the main thread: safe from any thread.
    QMetaObject::invokeMethod(
        receiver_.get(), [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

TaskId QtMainLoop::postAfter(double seconds, std::function<void()> fn) {
    return schedule(seconds, false, std::move(fn));
}

TaskId QtMainLoop::startTimer(double intervalSeconds, std::function<void()> fn) {
    return schedule(intervalSeconds, true, std::move(fn));
}

TaskId QtMainLoop::schedule(double seconds, bool repeating, std::function<void()> fn) {
    int qtTimer = receiver_->startTimer(milliseconds(seconds), Qt::PreciseTimer);
    if (qtTimer == 0) return 0;
    TaskId id = nextId_++;
    tasks_[id] = Task{qtTimer, repeating, std::make_shared<std::function<void()>>(std::move(fn))};
    byTimer_[qtTimer] = id;
    return id;
}

void QtMainLoop::cancel(TaskId id) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    receiver_->killTimer(it->second.qtTimer);
    byTimer_.erase(it->second.qtTimer);
    tasks_.erase(it);
}

void QtMainLoop::fire(int qtTimer) {
    auto timer = byTimer_.find(qtTimer);
    if (timer == byTimer_.end()) return;
    TaskId id = timer->second;
    auto task = tasks_.find(id);
    // Keep the callable alive: it may cancel its own task while it runs.
    auto fn = task->second.fn;
    if (!task->second.repeating) cancel(id);
    (*fn)();
}

} // namespace tessiro
