#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace tessiro {

// Stereo sound of one EXT IN slot on its way from the input capture to the render thread. The
// two sides run on separate clocks and buffer sizes, so the reader waits for a small reserve
// before it plays, skips ahead when the reserve grows too large and re-primes after running dry.
// One writer thread, one reader thread.
//
// Both sides hold a spin lock for one whole write or read (one copy of one buffer), so neither
// waits longer than the other side's copy; nothing under it allocates or calls out. On JACK both
// sides run on the process thread and the lock is never contended.
class ExtRing {
public:
    static constexpr std::uint32_t capacity = 16384;
    static constexpr std::uint32_t minimumChunk = 32;
    static constexpr std::uint32_t maximumReserveExtra = 256;

    ExtRing();
    ExtRing(const ExtRing&) = delete;
    ExtRing& operator=(const ExtRing&) = delete;

    // Input thread: never blocks longer than the reader's copy, never allocates.
    void write(const float* left, const float* right, std::uint32_t frames) noexcept;
    // Render thread: fills all `frames` of both outputs (ring data, silence, or both in that
    // order). Never blocks longer than the writer's copy, never allocates.
    void read(float* left, float* right, std::uint32_t frames) noexcept;

    // The reserve the reader waits for and the most it lets build up, for a working size.
    struct Thresholds {
        std::uint32_t chunk, target, limit;
    };
    static Thresholds thresholds(std::uint32_t lastWrite, std::uint32_t readFrames);

    // A consistent look at the positions, for tests and diagnostics.
    struct State {
        std::uint32_t readPos, writePos, available, lastWrite;
        bool primed;
    };
    State state() const noexcept;

private:
    class SpinGuard {
    public:
        explicit SpinGuard(std::atomic_flag& flag) noexcept;
        ~SpinGuard() { flag_.clear(std::memory_order_release); }
        SpinGuard(const SpinGuard&) = delete;
        SpinGuard& operator=(const SpinGuard&) = delete;

    private:
        std::atomic_flag& flag_;
    };

    void copyOut(float* left, float* right, std::uint32_t frames) noexcept;

    std::vector<float> left_, right_;
    mutable std::atomic_flag lock_ = ATOMIC_FLAG_INIT;
    // Guarded by lock_.
    std::uint32_t readPos_ = 0;
    std::uint32_t writePos_ = 0;
    std::uint32_t available_ = 0;
    std::uint32_t lastWrite_ = 0;
    bool primed_ = false;
};

} // namespace tessiro
