#include "audio/MixKernels.h"

#include <bit>

// Each kernel is built twice on x86-64, for the baseline and for AVX2, and the loader picks the
// one the processor runs; the loops are plain so that the compiler vectorises both.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) &&                             \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define TESSIRO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TESSIRO_VECTOR_CLONES
#endif

namespace tessiro {

namespace {

inline std::uint32_t magnitudeBits(float v) {
    return std::bit_cast<std::uint32_t>(v) & 0x7FFFFFFFu;
}

template <class Gain>
[[gnu::always_inline]] inline std::uint32_t
mixWith(float* __restrict sumLeft, float* __restrict sumRight, float* __restrict left,
        float* __restrict right, std::uint32_t frames, Gain gain) {
    std::uint32_t peak = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float g = gain(i);
        const float l = left[i] * g;
        const float r = right[i] * g;
        left[i] = l;
        right[i] = r;
        sumLeft[i] += l;
        sumRight[i] += r;
        const std::uint32_t ml = magnitudeBits(l);
        const std::uint32_t mr = magnitudeBits(r);
        const std::uint32_t m = ml > mr ? ml : mr;
        peak = m > peak ? m : peak;
    }
    return peak;
}

template <class Gain>
[[gnu::always_inline]] inline std::uint32_t
masterWith(float* __restrict outLeft, float* __restrict outRight, const float* __restrict sumLeft,
           const float* __restrict sumRight, std::uint32_t frames, Gain gain) {
    std::uint32_t peak = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float g = gain(i);
        const float l = sumLeft[i];
        const float r = sumRight[i];
        outLeft[i] = l * g;
        outRight[i] = r * g;
        const std::uint32_t ml = magnitudeBits(l);
        const std::uint32_t mr = magnitudeBits(r);
        const std::uint32_t m = ml > mr ? ml : mr;
        peak = m > peak ? m : peak;
    }
    return peak;
}

} // namespace

TESSIRO_VECTOR_CLONES
std::uint32_t mixSlotInto(float* sumLeft, float* sumRight, float* left, float* right,
                          std::uint32_t frames, float from, float to) noexcept {
    if (from != to) {
        const float step = (to - from) / float(frames);
        return mixWith(sumLeft, sumRight, left, right, frames,
                       [=](std::uint32_t i) { return from + step * float(i + 1); });
    }
    if (to == 1.f)
        return mixWith(sumLeft, sumRight, left, right, frames, [](std::uint32_t) { return 1.f; });
    return mixWith(sumLeft, sumRight, left, right, frames, [=](std::uint32_t) { return to; });
}

TESSIRO_VECTOR_CLONES
void addInto(float* __restrict sumLeft, float* __restrict sumRight, const float* __restrict left,
             const float* __restrict right, std::uint32_t frames) noexcept {
    for (std::uint32_t i = 0; i < frames; ++i) {
        sumLeft[i] += left[i];
        sumRight[i] += right[i];
    }
}

TESSIRO_VECTOR_CLONES
std::uint32_t masterInto(float* outLeft, float* outRight, const float* sumLeft,
                         const float* sumRight, std::uint32_t frames, float from,
                         float to) noexcept {
    if (from != to) {
        const float step = (to - from) / float(frames);
        return masterWith(outLeft, outRight, sumLeft, sumRight, frames,
                          [=](std::uint32_t i) { return from + step * float(i + 1); });
    }
    return masterWith(outLeft, outRight, sumLeft, sumRight, frames,
                      [=](std::uint32_t) { return to; });
}

} // namespace tessiro
