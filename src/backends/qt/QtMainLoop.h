#pragma once

#include "platform/MainLoop.h"

#include <map>
#include <memory>

class QObject;

namespace tessiro {

// The main loop over Qt's event loop. Create it on the main thread, after QApplication.
class QtMainLoop final : public MainLoop {
public:
    QtMainLoop();
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    void post(std::function<void()> fn) override;
    TaskId postAfter(double seconds, std::function<void()> fn) override;
    TaskId startTimer(double intervalSeconds, std::function<void()> fn) override;
    void cancel(TaskId id) override;

    // Timer callback from the receiver object.
    void fire(int qtTimer);

private:
    struct Task {
        int qtTimer = 0;
        bool repeating = false;
        std::shared_ptr<std::function<void()>> fn;
    };
    TaskId schedule(double seconds, bool repeating, std::function<void()> fn);

    std::unique_ptr<QObject> receiver_; // lives on the main thread; queued work runs on it
    std::map<TaskId, Task> tasks_;
    std::map<int, TaskId> byTimer_;
    TaskId nextId_ = 1;
};

} // namespace tessiro
