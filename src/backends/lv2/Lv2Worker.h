#pragma once

#include "backends/lv2/Lv2RunGate.h"

#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#include <readerwriterqueue/readerwritercircularbuffer.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tessiro {

// One instance's non-real-time helper: runs the plug-in's scheduled work on its own thread and
// hands the responses back at the start of the next run(), and prints what the plug-in logs.
// Requests and log lines from the render thread travel through lock-free rings sized up front;
// the render thread never waits for this thread.
//
// Who schedules how: only the render thread (inside run()) and, before the thread starts,
// the instantiating thread put requests on the request ring, its single producer. Any other
// caller, such as a plug-in saving or restoring its state on the main thread while run() goes
// on, has its work run at once on the calling thread, as the worker rules allow outside run():
// stateScheduleFeature() always does, scheduleFeature() does when called off the render
// thread. Responses of work run at once reach run() through a ring of their own.
//
// LV2 lets work() run while run() does. A plug-in whose work() rewrites what run() reads (its
// voices, its sample) is kept apart: scheduling closes the plug-in's run gate, the work waits
// for the run() that scheduled it to end, and the gate opens again once the work is done.
class Lv2Worker {
public:
    explicit Lv2Worker(std::string pluginName);
    ~Lv2Worker();
    Lv2Worker(const Lv2Worker&) = delete;
    Lv2Worker& operator=(const Lv2Worker&) = delete;

    LV2_Worker_Schedule* scheduleFeature() { return &schedule_; }
    LV2_Worker_Schedule* stateScheduleFeature() { return &stateSchedule_; }
    LV2_Log_Log* logFeature() { return &log_; }

    // Before start(). The gate the render thread enters around every run().
    void keepWorkApartFromRun(Lv2RunGate& gate) { apartFrom_ = &gate; }
    // Starts the thread once the plug-in exists; `work` may be null (then only log lines are
    // served and scheduled work is dropped).
    void start(const LV2_Worker_Interface* work, LV2_Handle handle);
    // Ends the thread; any thread but the render thread, once run() can no longer be called.
    void stop();

    // Holds scheduled work back while the plug-in must have no other call running (a state
    // restore); waits for a work call under way. Any thread but the render thread.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> pauseWork() {
        return std::unique_lock(workMutex_);
    }

    // Render thread: never blocks or allocates. Before each run().
    void deliverResponses() noexcept {
        if (takesResponses_) deliverWaitingResponses();
    }
    // Render thread: never blocks or allocates. After each run().
    void endRun() noexcept {
        if (endsRuns_) work_->end_run(handle_);
    }

    // Marks the calling thread as the render thread while it runs a plug-in, so that the
    // plug-in's log lines take the real-time path.
    class RenderScope {
    public:
        RenderScope() noexcept : outer_(rendering_) { rendering_ = true; }
        ~RenderScope() { rendering_ = outer_; }
        RenderScope(const RenderScope&) = delete;
        RenderScope& operator=(const RenderScope&) = delete;

    private:
        bool outer_;
    };
    static bool onRenderThread() noexcept { return rendering_; }

    static constexpr std::size_t maxPayload = 1008;

private:
    enum class Kind : std::uint32_t { work, log, stop };
    struct Message {
        Kind kind;
        std::uint32_t size;
        LV2_URID logType;
        std::uint32_t reserved;
        std::array<std::uint8_t, maxPayload> data;
    };

    void run();
    void deliverWaitingResponses() noexcept;
    void doWork(const Message& message);
    void print(LV2_URID type, const char* text, std::size_t length) const;
    LV2_Worker_Status enqueueRequest(const Message& message);
    int logv(LV2_URID type, const char* format, va_list args);

    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                          const void* data);
    static LV2_Worker_Status workNow(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                     const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size,
                                     const void* data);

    static int logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
    static int logVprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args);

    std::string pluginName_;
    LV2_Worker_Schedule schedule_;
    LV2_Worker_Schedule stateSchedule_;
    LV2_Log_Log log_;
    LV2_URID errorType_, warningType_, traceType_;

    inline static thread_local bool rendering_ = false;

    const LV2_Worker_Interface* work_ = nullptr;
    LV2_Handle handle_ = nullptr;
    // What the interface offers, looked up once in start().
    bool takesResponses_ = false;
    bool endsRuns_ = false;
    // Producer: the render thread (before the first run(), the instantiating thread; after the
    // last, stop() under offRenderMutex_). Consumer: thread_.
    moodycamel::BlockingReaderWriterCircularBuffer<Message> requests_;
    // Producer: thread_. Consumer: the render thread.
    moodycamel::BlockingReaderWriterCircularBuffer<Message> responses_;
    // Producer: whoever runs work at once, under workMutex_. Consumer: the render thread.
    moodycamel::BlockingReaderWriterCircularBuffer<Message> stateResponses_;
    std::mutex offRenderMutex_;
    // Held while the plug-in's work() runs, on thread_ or at once; recursive, since a state
    // restore holds it (pauseWork) while the plug-in may schedule work at once.
    std::recursive_mutex workMutex_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;

    // Closed for every work request on the ring, opened by thread_ once it is done.
    Lv2RunGate* apartFrom_ = nullptr;
};

} // namespace tessiro
