#pragma once

// readerwriterqueue publishes its slots with standalone fences, which ThreadSanitizer does not
// model. The library annotates them for Clang only; give GCC's TSan builds the same
// annotations, and keep GCC from warning about the fences it cannot instrument.
#if defined(__SANITIZE_THREAD__) && !defined(__clang__)
extern "C" void AnnotateHappensBefore(const char* file, int line, void* address);
extern "C" void AnnotateHappensAfter(const char* file, int line, void* address);
namespace moodycamel {
inline int ae_tsan_global;
}
#define AE_TSAN_ANNOTATE_RELEASE()                                                                 \
    AnnotateHappensBefore(__FILE__, __LINE__, (void*)(&::moodycamel::ae_tsan_global))
#define AE_TSAN_ANNOTATE_ACQUIRE()                                                                 \
    AnnotateHappensAfter(__FILE__, __LINE__, (void*)(&::moodycamel::ae_tsan_global))
#endif

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#include <readerwriterqueue/readerwriterqueue.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tessiro {

// Single-producer/single-consumer queue to or from the render thread. Size it up front and use
// only try_enqueue/try_dequeue there: those never allocate (a full queue refuses the element).
template <class T> using SpscQueue = moodycamel::ReaderWriterQueue<T>;

// The same for a queue the render thread polls every cycle and mostly finds empty: the consumer
// learns that from one load of a counter, not from the queue's own empty path, which reads
// several of its fields.
template <class T> class PolledSpscQueue {
public:
    explicit PolledSpscQueue(std::size_t capacity) : queue_(capacity) {}

    // Producer. False when the queue is full.
    template <class... Args> bool try_emplace(Args&&... args) {
        if (!queue_.try_emplace(std::forward<Args>(args)...)) return false;
        // Release: the element is in the queue before the consumer sees the count grow.
        pushed_.fetch_add(1, std::memory_order_release);
        return true;
    }
    bool try_enqueue(const T& element) { return try_emplace(element); }
    // Either side.
    std::size_t size_approx() const { return queue_.size_approx(); }

    // Consumer: never blocks or allocates. An element whose count is not seen yet waits for
    // the next poll.
    bool empty() const noexcept { return pushed_.load(std::memory_order_acquire) == popped_; }
    bool try_dequeue(T& element) noexcept {
        if (empty() || !queue_.try_dequeue(element)) return false;
        ++popped_;
        return true;
    }
    T* peek() noexcept { return empty() ? nullptr : queue_.peek(); }
    bool pop() noexcept {
        if (!queue_.pop()) return false;
        ++popped_;
        return true;
    }

private:
    moodycamel::ReaderWriterQueue<T> queue_;
    std::atomic<std::uint64_t> pushed_{0};
    std::uint64_t popped_ = 0; // consumer only
};

// The same for a consumer that sleeps until something comes: it waits on a plain semaphore,
// where the library's blocking queue first spins a thousand times at every wake.
template <class T> class WakingSpscQueue {
public:
    explicit WakingSpscQueue(std::size_t capacity) : queue_(capacity) {}

    // Producer: never blocks or allocates. False when the queue is full.
    bool try_enqueue(const T& element) noexcept {
        if (!queue_.try_enqueue(element)) return false;
        ready_.signal();
        return true;
    }
    // Consumer: blocks until an element comes.
    void wait_dequeue(T& element) {
        // One signal per element: one taken without waiting leaves its signal for a later
        // wait, which then finds the queue empty and waits again.
        while (!queue_.try_dequeue(element))
            ready_.wait();
    }

private:
    moodycamel::ReaderWriterQueue<T> queue_;
    moodycamel::spsc_sema::Semaphore ready_;
};

} // namespace tessiro
