#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace tessiro {

using TaskId = std::uint64_t; // 0 is never a valid task

// The main thread's event loop.
class MainLoop {
public:
    virtual ~MainLoop() = default;

    // Any thread except the render thread: runs fn on the main thread soon.
    virtual void post(std::function<void()> fn) = 0;
    // Main thread: runs fn once after the delay, unless cancelled first.
    virtual TaskId postAfter(double seconds, std::function<void()> fn) = 0;
    // Main thread: runs fn every interval until cancelled.
    virtual TaskId startTimer(double intervalSeconds, std::function<void()> fn) = 0;
    // Main thread: a cancelled task never runs again; unknown ids are ignored.
    virtual void cancel(TaskId id) = 0;
    // Main thread: seconds on the clock the delays above are measured with.
    virtual double now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace tessiro
