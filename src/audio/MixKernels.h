#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tessiro {

// The per-sample work of a cycle, one pass over each block while it is in cache. Peaks travel
// as the bit pattern of the largest magnitude: for non-negative floats the bits order as the
// values do, so an integer maximum finds the peak and, with the same compare, NaN or infinity
// (which sit above every finite pattern).
inline constexpr std::uint32_t nonFinitePeakBits = 0x7F800000u;

// Render thread: never blocks or allocates. Adds the stereo block, scaled by a gain moving
// linearly from `from` to `to` (sample i gets from + (to - from) / frames * (i + 1)), into the
// sum and returns its peak bits. The block itself is only read: it may be an instrument's own.
std::uint32_t mixSlotInto(float* sumLeft, float* sumRight, const float* left, const float* right,
                          std::uint32_t frames, float from, float to) noexcept;

// Render thread: never blocks or allocates. As above, and also writes the scaled block to
// `outLeft` and `outRight`, which may be the block itself.
std::uint32_t mixSlotInto(float* sumLeft, float* sumRight, const float* left, const float* right,
                          float* outLeft, float* outRight, std::uint32_t frames, float from,
                          float to) noexcept;

// A block that goes into the sum at a gain that holds across it.
struct MixSource {
    const float* left;
    const float* right;
    float gain;
};

// Render thread: never blocks or allocates. Puts `count` sources (up to eight) into the sum in
// one pass over it, so that the sum is read and written once for them all: `replace` writes
// it, else adds to it. Writes each source's peak bits (of the block at its gain) to `peaks`.
void mixSourcesInto(float* sumLeft, float* sumRight, const MixSource* sources, std::size_t count,
                    std::uint32_t frames, bool replace, std::uint32_t* peaks) noexcept;

// Below these peak bits (2^124) in each of up to eight sources, their sum stays below half the
// largest float however it rounds: it cannot overflow, so it needs no peak of its own.
inline constexpr std::uint32_t finiteSumPeakBits = 0x7D800000u;

// Render thread: never blocks or allocates. As mixSourcesInto() replacing the sum and then
// masterInto() at a steady `master`, with one pass less: the outputs get the sum at the master
// gain; the sum buffers are left holding only part of the sum, and the sum's peak is not taken
// (with every source's peak below finiteSumPeakBits it is finite). False, with nothing written,
// for a count other than four or eight.
bool mixSourcesToOutputs(float* outLeft, float* outRight, float* sumLeft, float* sumRight,
                         const MixSource* sources, std::size_t count, std::uint32_t frames,
                         float master, std::uint32_t* peaks) noexcept;

// Render thread: never blocks or allocates. The peak bits of a stereo block.
std::uint32_t peakOf(const float* left, const float* right, std::uint32_t frames) noexcept;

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
