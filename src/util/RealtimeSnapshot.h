#pragma once

#include <atomic>
#include <cassert>
#include <memory>
#include <vector>

namespace tessiro {

// An immutable value published by the main thread and read by the render thread once per
// cycle. Replaced values are freed on the main thread (collect()), never on the render thread,
// and only once the render thread has let go of them.
//
// The reader announces the pointer it is about to use (inUse_) and re-checks that it is still
// current; the writer frees a retired pointer only when it is not announced. Both sides use
// sequentially consistent operations on the two atomics: the store/load pairs cross, and weaker
// orders would let the writer miss an announcement made just before its check.
template <class T> class RealtimeSnapshot {
public:
    RealtimeSnapshot() = default;
    explicit RealtimeSnapshot(std::unique_ptr<const T> initial) { publish(std::move(initial)); }
    RealtimeSnapshot(const RealtimeSnapshot&) = delete;
    RealtimeSnapshot& operator=(const RealtimeSnapshot&) = delete;
    ~RealtimeSnapshot() {
        assert(inUse_.load() == nullptr);
        delete current_.load();
        for (auto* p : retired_)
            delete p;
    }

    // Main thread.
    void publish(std::unique_ptr<const T> next) {
        const T* old = current_.exchange(next.release());
        if (old) retired_.push_back(old);
        collect();
    }

    // Main thread: the value most recently published (may be null).
    const T* latest() const { return current_.load(); }

    // Main thread: frees retired values the render thread no longer holds.
    void collect() {
        const T* held = inUse_.load();
        std::erase_if(retired_, [held](const T* p) {
            if (p == held) return false;
            delete p;
            return true;
        });
    }

    bool hasRetired() const { return !retired_.empty(); }

    // Render thread: never blocks or allocates. Pair with release() before the cycle ends.
    const T* acquire() noexcept {
        const T* p = current_.load();
        for (;;) {
            inUse_.store(p);
            const T* again = current_.load();
            if (again == p) return p;
            p = again;
        }
    }

    // Render thread.
    void release() noexcept { inUse_.store(nullptr); }

private:
    std::atomic<const T*> current_{nullptr};
    std::atomic<const T*> inUse_{nullptr};
    std::vector<const T*> retired_;
};

} // namespace tessiro
