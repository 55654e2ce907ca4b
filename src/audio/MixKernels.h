#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace tessiro {

// The per-sample work of a cycle, one pass over each block while it is in cache. Peaks travel
// as the bit pattern of the largest magnitude: for non-negative floats the bits order as the
// values do, so an integer maximum finds the peak and, with the same compare, NaN or infinity
// (which sit above every finite pattern).
inline constexpr std::uint32_t nonFinitePeakBits = 0x7F800000u;

// Render thread: never blocks or allocates. Scales the stereo block in place by a gain moving
// linearly from `from` to `to` (sample i gets from + (to - from) / frames * (i + 1)), adds it
// into the sum, and returns its peak bits.
std::uint32_t mixSlotInto(float* sumLeft, float* sumRight, float* left, float* right,
                          std::uint32_t frames, float from, float to) noexcept;

// Render thread: never blocks or allocates. Adds the stereo block into the sum as it is.
void addInto(float* sumLeft, float* sumRight, const float* left, const float* right,
             std::uint32_t frames) noexcept;

// Render thread: never blocks or allocates. Writes the sum scaled by the master ramp to the
// outputs and returns the peak bits of the sum itself.
std::uint32_t masterInto(float* outLeft, float* outRight, const float* sumLeft,
                         const float* sumRight, std::uint32_t frames, float from,
                         float to) noexcept;

// Render thread: never blocks or allocates. Raises a shared peak that another thread takes and
// resets with exchange(0); a plain store could bring back a peak that was just taken.
inline void raisePeak(std::atomic<std::uint32_t>& shared, std::uint32_t bits) noexcept {
    std::uint32_t seen = shared.load(std::memory_order_relaxed);
    while (bits > seen && !shared.compare_exchange_weak(seen, bits, std::memory_order_relaxed)) {
    }
}

inline float peakFromBits(std::uint32_t bits) noexcept {
    return std::bit_cast<float>(bits);
}

} // namespace tessiro
