/*
 * Carries stereo audio between two threads through a circular buffer guarded by a spin lock.
 * write() stores a buffer and records its size; read() derives its thresholds from that size and
 * its own, then primes, trims or pads with silence. Under the lock, readPos_ plus available_
 * equals writePos_ modulo capacity, and each change of position keeps that true.
 */
#include "ext/ExtRing.h"

#include <algorithm>

namespace tessiro {

ExtRing::SpinGuard::SpinGuard(std::atomic_flag& flag) noexcept : flag_(flag) {
    // Acquire pairs with the other side's release: its copy is complete.
    while (flag_.test_and_set(std::memory_order_acquire)) {
        // Waits on a plain load, which leaves the cache line shared until the flag looks free.
        while (flag_.test(std::memory_order_relaxed)) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
}

ExtRing::ExtRing() : left_(capacity, 0.f), right_(capacity, 0.f) {}

// A last write of 512 and a read of 128 give chunk 512, target 512 + 256 = 768 and limit 768 +
// 1024 = 1792.
ExtRing::Thresholds ExtRing::thresholds(std::uint32_t lastWrite, std::uint32_t readFrames) {
    std::uint32_t chunk = std::max({lastWrite, readFrames, minimumChunk});
    std::uint32_t target = chunk + std::min(chunk, maximumReserveExtra);
    return {chunk, target, target + 2 * chunk};
}

void ExtRing::write(const float* left, const float* right, std::uint32_t frames) noexcept {
    SpinGuard guard(lock_);
    lastWrite_ = frames;
    // Frames beyond one lap would be overwritten within this write: only the last lap lands.
    std::uint32_t skipped = frames > capacity ? frames - capacity : 0;
    // The position still moves past the skipped frames: a write of 20000 skips 3616 and stores
    // 16384.
    writePos_ = std::uint32_t((writePos_ + std::uint64_t(skipped)) % capacity);
    for (std::uint32_t done = skipped; done < frames;) {
        std::uint32_t n = std::min(frames - done, capacity - writePos_);
        std::copy_n(left + done, n, left_.begin() + writePos_);
        std::copy_n(right + done, n, right_.begin() + writePos_);
        writePos_ = (writePos_ + n) % capacity;
        done += n;
    }
    // Counts the skipped frames as well, so the reader's position moves as far as the writer's
    // did.
    std::uint64_t total = std::uint64_t(available_) + frames;
    if (total > capacity) {
        // The reader has not kept up: the oldest frames go.
        readPos_ = std::uint32_t((readPos_ + (total - capacity)) % capacity);
        total = capacity;
    }
    available_ = std::uint32_t(total);
}

void ExtRing::read(float* left, float* right, std::uint32_t frames) noexcept {
    SpinGuard guard(lock_);
    Thresholds t = thresholds(lastWrite_, frames);
    if (!primed_) {
        if (available_ < t.target) {
            std::fill_n(left, frames, 0.f);
            std::fill_n(right, frames, 0.f);
            return;
        }
        primed_ = true;
    }
    // With a target of 768 and a limit of 1792, 2000 waiting frames lose their oldest 1232.
    if (available_ > t.limit) {
        // The input runs ahead of the output: keep exactly the reserve.
        readPos_ = (readPos_ + (available_ - t.target)) % capacity;
        available_ = t.target;
    }
    std::uint32_t played = std::min(available_, frames);
    copyOut(left, right, played);
    // Running dry clears primed_, so the following reads stay silent until the target is reached
    // again.
    if (played < frames) {
        std::fill_n(left + played, frames - played, 0.f);
        std::fill_n(right + played, frames - played, 0.f);
        primed_ = false;
    }
}

// The caller holds the lock and asks for at most available_ frames, or the subtraction at the end
// would wrap. A range crossing the end of the buffer is copied in two runs.
void ExtRing::copyOut(float* left, float* right, std::uint32_t frames) noexcept {
    for (std::uint32_t done = 0; done < frames;) {
        std::uint32_t n = std::min(frames - done, capacity - readPos_);
        std::copy_n(left_.begin() + readPos_, n, left + done);
        std::copy_n(right_.begin() + readPos_, n, right + done);
        readPos_ = (readPos_ + n) % capacity;
        done += n;
    }
    available_ -= frames;
}

ExtRing::State ExtRing::state() const noexcept {
    SpinGuard guard(lock_);
    return {readPos_, writePos_, available_, lastWrite_, primed_};
}

} // namespace tessiro
