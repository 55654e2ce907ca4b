#include "load/RenderStats.h"

#include <cmath>

namespace tessiro {

namespace {

constexpr double defaultSampleRate = 48000;

// A billion ticks make the conversion exact enough for any clock's tick length.
double secondsPerTickOf(const Clock& clock) {
    constexpr std::uint64_t many = 1000000000;
    return clock.secondsForHostTicks(many) / double(many);
}

} // namespace

RenderStats::RenderStats(const Clock& clock, double sampleRate)
    : clock_(clock), secondsPerTick_(secondsPerTickOf(clock)),
      sampleRate_(std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : defaultSampleRate) {}

// Render thread: never blocks or allocates.
void RenderStats::willRender(const AudioCycle& cycle) noexcept {
    // The backend's own reading, when it took one as the render began, saves a clock read.
    cycleBegins(double(cycle.sampleTime), cycle.frames,
                cycle.startTicks != 0 ? cycle.startTicks : clock_.hostTicks());
}

// Render thread: never blocks or allocates.
void RenderStats::didRender(const AudioCycle& cycle) noexcept {
    cycleEnds(cycle.frames, clock_.hostTicks());
}

// Render thread: never blocks or allocates.
void RenderStats::cycleBegins(double sampleTime, std::uint32_t frames,
                              std::uint64_t ticks) noexcept {
    if (frames == 0) return;
    preTicks_ = ticks;
    // Only a jump forward is a dropout; a jump back is a restarted stream.
    // The only writer: a plain increment, no locked instruction on the render path.
    if (nextSampleTime_ >= 0 && sampleTime - nextSampleTime_ > 0.5)
        gaps_.store(gaps_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    nextSampleTime_ = sampleTime + frames;
}

// Render thread: never blocks or allocates.
void RenderStats::cycleEnds(std::uint32_t frames, std::uint64_t ticks) noexcept {
    // No start seen, or a clock that went backwards: no sample to take.
    if (frames == 0 || preTicks_ == 0 || ticks < preTicks_) return;
    double load = double(ticks - preTicks_) * secondsPerTick_ * sampleRate_ / frames;
    preTicks_ = 0;
    // Racing the main thread's clear at worst leaves this cycle out of one reading.
    if (load > peakLoad_.load(std::memory_order_relaxed))
        peakLoad_.store(load, std::memory_order_release);
}

double RenderStats::takePeakLoad() noexcept {
    return peakLoad_.exchange(0, std::memory_order_acq_rel);
}

} // namespace tessiro
