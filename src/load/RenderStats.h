#pragma once

#include "platform/AudioSystem.h"
#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

namespace tessiro {

// What the render thread measures for the load monitor, shared with the main thread without
// locks: how long each cycle's rendering takes against the cycle's duration, and how often the
// sample time skipped forward (the device dropped buffers). One clock read before the render
// and one after; nothing else.
class RenderStats final : public RenderObserver {
public:
    // sampleRate: the output's nominal rate (48000 when it is not a positive number).
    RenderStats(const Clock& clock, double sampleRate);

    // Render thread: never blocks or allocates.
    void willRender(const AudioCycle& cycle) noexcept override;
    // Render thread: never blocks or allocates.
    void didRender(const AudioCycle& cycle) noexcept override;

    // The same on given clock readings. A cycle's first frame has this sample time.
    void cycleBegins(double sampleTime, std::uint32_t frames, std::uint64_t ticks) noexcept;
    void cycleEnds(std::uint32_t frames, std::uint64_t ticks) noexcept;

    // Main thread: the highest load of any cycle since the previous call (1.0 = the whole
    // cycle's time), and forgets it.
    double takePeakLoad() noexcept;
    // Any thread: sample-time discontinuities seen so far (only ever grows).
    std::uint64_t gaps() const noexcept { return gaps_.load(std::memory_order_acquire); }

    double sampleRate() const { return sampleRate_; }

private:
    const Clock& clock_;
    const double secondsPerTick_;
    const double sampleRate_;

    // Render thread only.
    std::uint64_t preTicks_ = 0; // clock at the start of the current cycle, 0 = none yet
    double nextSampleTime_ = -1; // expected at the next cycle; negative = nothing expected
    // Raised by the render thread, taken (read and cleared at once) by the main thread; a cycle
    // racing the take may be left out of one reading.
    std::atomic<double> peakLoad_{0};
    std::atomic<std::uint64_t> gaps_{0};
};

} // namespace tessiro
