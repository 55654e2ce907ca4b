#pragma once

#include "platform/MainLoop.h"

#include <map>
#include <memory>

class QObject;

namespace tessiro {

// The main loop over Qt's event loop. Create it on the main thread, after QApplication.
//
// Its timers may run late by a share of their delay (at most a tenth of a second), so that
// tasks due close together share one wake-up of the main thread (and one repaint of what they
// change), as timers with a tolerance do on other systems. A task never runs before it is due.
class QtMainLoop final : public MainLoop {
public:
    static constexpr double lateness = 0.25; // of a task's delay or interval
    static constexpr double maxLateness = 0.1;

    QtMainLoop();
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    void post(std::function<void()> fn) override;
    TaskId postAfter(double seconds, std::function<void()> fn) override;
    TaskId startTimer(double intervalSeconds, std::function<void()> fn) override;
    void cancel(TaskId id) override;

    // The Qt timer's callback, from the receiver object.
    void wake();

private:
    struct Task {
        double due = 0;
        double interval = 0; // 0: runs once
        double late = 0;     // how long after due it may wait for another wake-up
        std::shared_ptr<std::function<void()>> fn;
    };
    TaskId schedule(double seconds, bool repeating, std::function<void()> fn);
    void runDue();
    void arm();

    std::unique_ptr<QObject> receiver_; // lives on the main thread; queued work runs on it
    std::map<TaskId, Task> tasks_;
    TaskId nextId_ = 1;
    int qtTimer_ = 0;
    double armedFor_ = 0; // when qtTimer_ fires
    double firstDue_ = 0; // the earliest task's due time, when there are tasks
};

} // namespace tessiro
