#include "backends/lv2/Lv2Worker.h"

#include "backends/lv2/UridMap.h"
#include "util/Diagnostics.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace tessiro {

namespace {
constexpr std::size_t ringCapacity = 64;
} // namespace

Lv2Worker::Lv2Worker(std::string pluginName)
    : pluginName_(std::move(pluginName)), requests_(ringCapacity), responses_(ringCapacity),
      stateResponses_(ringCapacity) {
    schedule_ = LV2_Worker_Schedule{this, &Lv2Worker::scheduleWork};
    stateSchedule_ = LV2_Worker_Schedule{this, &Lv2Worker::workNow};
    log_ = LV2_Log_Log{this, &Lv2Worker::logPrintf, &Lv2Worker::logVprintf};
    UridMap& urids = UridMap::shared();
    errorType_ = urids.map(LV2_LOG__Error);
    warningType_ = urids.map(LV2_LOG__Warning);
    traceType_ = urids.map(LV2_LOG__Trace);
}

Lv2Worker::~Lv2Worker() {
    stop();
}

void Lv2Worker::start(const LV2_Worker_Interface* work, LV2_Handle handle) {
    work_ = work;
    handle_ = handle;
    takesResponses_ = work && work->work_response;
    endsRuns_ = work && work->end_run;
    thread_ = std::thread([this] { run(); });
}

void Lv2Worker::stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true, std::memory_order_release);
    {
        // Wakes the thread at once; when the ring is full it is busy and sees the flag soon.
        std::lock_guard guard(offRenderMutex_);
        Message message{};
        message.kind = Kind::stop;
        requests_.try_enqueue(message);
    }
    thread_.join();
}

void Lv2Worker::run() {
    Message message;
    while (!stopping_.load(std::memory_order_acquire)) {
        // Asleep until asked: stop() sends a message too, or finds the thread busy with a full
        // ring, from which it comes back to the flag.
        requests_.wait_dequeue(message);
        switch (message.kind) {
        case Kind::work:
            doWork(message);
            break;
        case Kind::log:
            print(message.logType, reinterpret_cast<const char*>(message.data.data()),
                  message.size);
            break;
        case Kind::stop:
            return;
        }
    }
}

void Lv2Worker::doWork(const Message& message) {
    // The run() that scheduled this is about to end; no other begins before it is done.
    if (apartFrom_) apartFrom_->waitUntilLeft();
    if (work_ && work_->work) {
        std::lock_guard guard(workMutex_);
        work_->work(handle_, &Lv2Worker::respond, &responses_, message.size, message.data.data());
    }
    if (apartFrom_) apartFrom_->open();
}

void Lv2Worker::deliverWaitingResponses() noexcept {
    Message message;
    while (stateResponses_.try_dequeue(message)) {
        work_->work_response(handle_, message.size, message.data.data());
    }
    while (responses_.try_dequeue(message)) {
        work_->work_response(handle_, message.size, message.data.data());
    }
}

LV2_Worker_Status Lv2Worker::enqueueRequest(const Message& message) {
    return requests_.try_enqueue(message) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
}

LV2_Worker_Status Lv2Worker::scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                          const void* data) {
    auto* self = static_cast<Lv2Worker*>(handle);
    // Plug-ins often keep the schedule of instantiation and use it from save() as well: off
    // the render thread, once run() may be called, that work runs at once instead.
    if (!onRenderThread() && self->thread_.joinable()) return workNow(handle, size, data);
    if (size > maxPayload) return LV2_WORKER_ERR_NO_SPACE;
    Message message;
    message.kind = Kind::work;
    message.size = size;
    std::memcpy(message.data.data(), data, size);
    // Closed before it is queued, so that thread_ never opens more than was closed.
    if (self->apartFrom_) self->apartFrom_->close();
    const LV2_Worker_Status status = self->enqueueRequest(message);
    if (status != LV2_WORKER_SUCCESS && self->apartFrom_) self->apartFrom_->open();
    return status;
}

LV2_Worker_Status Lv2Worker::workNow(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                     const void* data) {
    auto* self = static_cast<Lv2Worker*>(handle);
    if (!self->work_ || !self->work_->work) return LV2_WORKER_ERR_UNKNOWN;
    std::lock_guard guard(self->workMutex_);
    return self->work_->work(self->handle_, &Lv2Worker::respond, &self->stateResponses_, size,
                             data);
}

// The handle is the ring of whoever runs the work, so each ring keeps a single producer.
LV2_Worker_Status Lv2Worker::respond(LV2_Worker_Respond_Handle handle, uint32_t size,
                                     const void* data) {
    if (size > maxPayload) return LV2_WORKER_ERR_NO_SPACE;
    auto* ring = static_cast<moodycamel::BlockingReaderWriterCircularBuffer<Message>*>(handle);
    Message message;
    message.kind = Kind::work;
    message.size = size;
    std::memcpy(message.data.data(), data, size);
    return ring->try_enqueue(message) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
}

int Lv2Worker::logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = static_cast<Lv2Worker*>(handle)->logv(type, format, args);
    va_end(args);
    return written;
}

int Lv2Worker::logVprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args) {
    return static_cast<Lv2Worker*>(handle)->logv(type, format, args);
}

int Lv2Worker::logv(LV2_URID type, const char* format, va_list args) {
    if (type == traceType_) return 0;
    Message message;
    message.kind = Kind::log;
    message.logType = type;
    auto* text = reinterpret_cast<char*>(message.data.data());
    int written = std::vsnprintf(text, maxPayload, format, args);
    if (written < 0) return written;
    message.size = static_cast<std::uint32_t>(
        std::min<std::size_t>(static_cast<std::size_t>(written), maxPayload - 1));
    if (!onRenderThread()) {
        print(type, text, message.size);
        return written;
    }
    // A full ring drops the line: the render thread never waits for the console.
    requests_.try_enqueue(message);
    return written;
}

void Lv2Worker::print(LV2_URID type, const char* text, std::size_t length) const {
    std::string_view line(text, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.empty()) return;
    const char* kind = type == errorType_ ? "błąd" : type == warningType_ ? "ostrzeżenie" : "uwaga";
    diagnostic("Wtyczka " + pluginName_ + " (" + kind + "): " + std::string(line));
}

} // namespace tessiro
