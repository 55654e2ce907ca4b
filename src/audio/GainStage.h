#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace tessiro {

inline float gainFromDb(float db) {
    return std::pow(10.f, db / 20.f);
}

// A slot's gain as the main thread publishes it, in one word with the attachment it is meant
// for, so that the render thread never applies one instrument's gain to another.
struct GainWord {
    float gain = 1;
    std::uint32_t attachment = 0;

    std::uint64_t pack() const {
        return std::uint64_t(std::bit_cast<std::uint32_t>(gain)) << 32 | attachment;
    }
    static GainWord unpack(std::uint64_t word) {
        return {std::bit_cast<float>(std::uint32_t(word >> 32)), std::uint32_t(word)};
    }
};

// Render thread: never blocks or allocates. Multiplies by a gain moving linearly from `from`
// to `to` across the block, so a changed level does not click.
inline void applyGain(float* samples, std::uint32_t frames, float from, float to) noexcept {
    if (from == to) {
        if (to != 1.f)
            for (std::uint32_t i = 0; i < frames; ++i)
                samples[i] *= to;
        return;
    }
    float step = (to - from) / float(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        samples[i] *= from + step * float(i + 1);
}

// Render thread: never blocks or allocates. False when a sample of either channel is NaN or
// infinite (all exponent bits set); an integer reduction, so the compiler vectorises it.
inline bool allFinite(const float* left, const float* right, std::uint32_t frames) noexcept {
    std::uint32_t nonFinite = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::uint32_t l = std::bit_cast<std::uint32_t>(left[i]) & 0x7F800000u;
        const std::uint32_t r = std::bit_cast<std::uint32_t>(right[i]) & 0x7F800000u;
        nonFinite |= std::uint32_t(l == 0x7F800000u) | std::uint32_t(r == 0x7F800000u);
    }
    return nonFinite == 0;
}

} // namespace tessiro
