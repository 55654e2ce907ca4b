/*
 * Adds stereo blocks to a running left/right sum and scales that sum into the outputs, measuring
 * peaks along the way. The outer functions look at the gains and source counts, then hand the work
 * to templates that are forced inline, so each processor-specific build of an outer function gets
 * its own copy of the loop. Sources go into the sum first; masterInto then reads the finished sum,
 * or mixSourcesToOutputs does both in one pass for the counts it takes. Peaks travel as the bit
 * pattern of a magnitude, not as a float value. Nothing is kept between calls: the caller owns
 * every buffer and the peak array.
 */
#include "audio/MixKernels.h"

#include <algorithm>
#include <bit>
#include <type_traits>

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

// The larger magnitude of the two channels, compared as integers: an integer maximum can be
// vectorised without relaxing the float rules.
inline std::uint32_t peakBitsOf(float l, float r) {
    const std::uint32_t ml = magnitudeBits(l);
    const std::uint32_t mr = magnitudeBits(r);
    return ml > mr ? ml : mr;
}

// Adds one block at gain(i) per frame and returns the peak after that gain. __restrict promises
// that the sums overlap neither each other nor the block; breaking that makes the vectorised loop
// undefined.
template <class Gain>
[[gnu::always_inline]] inline std::uint32_t
mixWith(float* __restrict sumLeft, float* __restrict sumRight, const float* __restrict left,
        const float* __restrict right, std::uint32_t frames, Gain gain) {
    std::uint32_t peak = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float g = gain(i);
        const float l = left[i] * g;
        const float r = right[i] * g;
        sumLeft[i] += l;
        sumRight[i] += r;
        const std::uint32_t m = peakBitsOf(l, r);
        peak = m > peak ? m : peak;
    }
    return peak;
}

// The block and where its scaled copy goes may be the same memory: each sample is read before
// its own place is written, and no other.
template <class Gain>
[[gnu::always_inline]] inline std::uint32_t
mixKeepingWith(float* __restrict sumLeft, float* __restrict sumRight, const float* left,
               const float* right, float* outLeft, float* outRight, std::uint32_t frames,
               Gain gain) {
    std::uint32_t peak = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float g = gain(i);
        const float l = left[i] * g;
        const float r = right[i] * g;
        outLeft[i] = l;
        outRight[i] = r;
        sumLeft[i] += l;
        sumRight[i] += r;
        const std::uint32_t m = peakBitsOf(l, r);
        peak = m > peak ? m : peak;
    }
    return peak;
}

// Four sources at once (or two, when b2 and b3 are not used): the sum's load and store, and
// the loop, are shared by all of them. With `Out`, the last sources of the sum: it goes to the
// outputs at the master gain instead of back to the sum.
template <bool Replace, int Count, bool Unity, bool Out = false>
[[gnu::always_inline]] inline void
mixFourWith(float* __restrict sumLeft, float* __restrict sumRight, const float* __restrict l0,
            const float* __restrict r0, const float* __restrict l1, const float* __restrict r1,
            const float* __restrict l2, const float* __restrict r2, const float* __restrict l3,
            const float* __restrict r3, const MixSource* sources, std::uint32_t frames,
            std::uint32_t* peaks, float* __restrict outLeft = nullptr,
            float* __restrict outRight = nullptr, float master = 1.f) {
    // At unity (the usual level) the multiplies go: the compiler drops a product by 1 only
    // when it knows the factor.
    const float g0 = Unity ? 1.f : sources[0].gain, g1 = Unity ? 1.f : sources[1].gain;
    // With two sources there is no sources[2] or sources[3] to read, so their gains stay at a
    // constant the loop does not use.
    const float g2 = Unity ? 1.f : Count > 2 ? sources[2].gain : 0.f;
    const float g3 = Unity ? 1.f : Count > 2 ? sources[3].gain : 0.f;
    std::uint32_t p0 = 0, p1 = 0, p2 = 0, p3 = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float a0 = l0[i] * g0, b0 = r0[i] * g0;
        const float a1 = l1[i] * g1, b1 = r1[i] * g1;
        float left = a0 + a1, right = b0 + b1;
        std::uint32_t m0 = peakBitsOf(a0, b0), m1 = peakBitsOf(a1, b1);
        p0 = m0 > p0 ? m0 : p0;
        p1 = m1 > p1 ? m1 : p1;
        // Sources are added in pairs, (s0 + s1) + (s2 + s3), before the sum joins in. Float
        // addition depends on order, so the last bits can differ from adding the same sources one
        // by one.
        if constexpr (Count > 2) {
            const float a2 = l2[i] * g2, b2 = r2[i] * g2;
            const float a3 = l3[i] * g3, b3 = r3[i] * g3;
            left += a2 + a3;
            right += b2 + b3;
            std::uint32_t m2 = peakBitsOf(a2, b2), m3 = peakBitsOf(a3, b3);
            p2 = m2 > p2 ? m2 : p2;
            p3 = m3 > p3 ? m3 : p3;
        }
        // In this mode the sum buffers are not written: with Replace they are not even read,
        // without it they keep what earlier sources left there, not the total.
        if constexpr (Out) {
            // The same sum and the same product as masterWith().
            const float totalLeft = Replace ? left : sumLeft[i] + left;
            const float totalRight = Replace ? right : sumRight[i] + right;
            outLeft[i] = totalLeft * master;
            outRight[i] = totalRight * master;
        } else if constexpr (Replace) {
            sumLeft[i] = left;
            sumRight[i] = right;
        } else {
            sumLeft[i] += left;
            sumRight[i] += right;
        }
    }
    peaks[0] = p0;
    peaks[1] = p1;
    // Exactly Count entries are written, so a pair needs room for just two peaks.
    if constexpr (Count > 2) {
        peaks[2] = p2;
        peaks[3] = p3;
    }
}

// Clears the sum and then adds when replacing, so the single source shares the adding loop.
template <bool Replace>
[[gnu::always_inline]] inline void mixOneWith(float* __restrict sumLeft, float* __restrict sumRight,
                                              const MixSource& source, std::uint32_t frames,
                                              std::uint32_t* peak) {
    if constexpr (Replace) {
        std::fill_n(sumLeft, frames, 0.f);
        std::fill_n(sumRight, frames, 0.f);
    }
    *peak = mixWith(sumLeft, sumRight, source.left, source.right, frames,
                    [g = source.gain](std::uint32_t) { return g; });
}

// Takes a group of 1, 2 or 4 sources, as its callers cut them. A count of 3 would land in the pair
// branch and leave out the third, and 0 would read a source that is not there.
template <bool Replace>
[[gnu::always_inline]] inline void mixSourcesWith(float* sumLeft, float* sumRight,
                                                  const MixSource* s, std::size_t count,
                                                  std::uint32_t frames, std::uint32_t* peaks) {
    if (count >= 4) {
        // All four gains must be exactly 1 for the loop without multiplies; a single one at 0.5
        // sends the whole group through the general loop.
        if (s[0].gain == 1.f && s[1].gain == 1.f && s[2].gain == 1.f && s[3].gain == 1.f) {
            mixFourWith<Replace, 4, true>(sumLeft, sumRight, s[0].left, s[0].right, s[1].left,
                                          s[1].right, s[2].left, s[2].right, s[3].left, s[3].right,
                                          s, frames, peaks);
        } else {
            mixFourWith<Replace, 4, false>(sumLeft, sumRight, s[0].left, s[0].right, s[1].left,
                                           s[1].right, s[2].left, s[2].right, s[3].left, s[3].right,
                                           s, frames, peaks);
        }
    } else if (count >= 2) {
        // The null pointers are never followed: with Count 2 the code reading the third and fourth
        // source is not compiled in.
        mixFourWith<Replace, 2, false>(sumLeft, sumRight, s[0].left, s[0].right, s[1].left,
                                       s[1].right, nullptr, nullptr, nullptr, nullptr, s, frames,
                                       peaks);
    } else {
        mixOneWith<Replace>(sumLeft, sumRight, s[0], frames, peaks);
    }
}

// Returns the peak of the sum before the gain, unlike mixWith, which measures after it.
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
        const std::uint32_t m = peakBitsOf(l, r);
        peak = m > peak ? m : peak;
    }
    return peak;
}

} // namespace

// Adds one slot to the sum at a steady or ramping gain and returns its peak after the gain.
TESSIRO_VECTOR_CLONES
std::uint32_t mixSlotInto(float* sumLeft, float* sumRight, const float* left, const float* right,
                          std::uint32_t frames, float from, float to) noexcept {
    if (from != to) {
        // The ramp uses i + 1, so the last frame reaches `to` and the next block can go on from
        // there: 0 to 1 over 4 frames gives 0.25, 0.5, 0.75, 1. Computing each gain from the index
        // keeps rounding from piling up and the frames independent. With no frames the step is
        // unusable, but the loop never asks for it.
        const float step = (to - from) / float(frames);
        return mixWith(sumLeft, sumRight, left, right, frames,
                       [=](std::uint32_t i) { return from + step * float(i + 1); });
    }
    if (to == 1.f)
        return mixWith(sumLeft, sumRight, left, right, frames, [](std::uint32_t) { return 1.f; });
    return mixWith(sumLeft, sumRight, left, right, frames, [=](std::uint32_t) { return to; });
}

// As above, and also leaves the scaled block in outLeft and outRight, which may be the input
// buffers themselves. The copy is written at unity too.
TESSIRO_VECTOR_CLONES
std::uint32_t mixSlotInto(float* sumLeft, float* sumRight, const float* left, const float* right,
                          float* outLeft, float* outRight, std::uint32_t frames, float from,
                          float to) noexcept {
    if (from != to) {
        const float step = (to - from) / float(frames);
        return mixKeepingWith(sumLeft, sumRight, left, right, outLeft, outRight, frames,
                              [=](std::uint32_t i) { return from + step * float(i + 1); });
    }
    return mixKeepingWith(sumLeft, sumRight, left, right, outLeft, outRight, frames,
                          [=](std::uint32_t) { return to; });
}

// Mixes any number of sources at steady gains; peaks[i] belongs to sources[i].
TESSIRO_VECTOR_CLONES
void mixSourcesInto(float* sumLeft, float* sumRight, const MixSource* sources, std::size_t count,
                    std::uint32_t frames, bool replace, std::uint32_t* peaks) noexcept {
    if (count == 0) {
        // With no source to overwrite it, the sum would otherwise keep its old contents.
        if (replace) {
            std::fill_n(sumLeft, frames, 0.f);
            std::fill_n(sumRight, frames, 0.f);
        }
        return;
    }
    for (std::size_t done = 0; done < count;) {
        // Largest group first: 7 sources go as 4, 2 and 1.
        const std::size_t n = count - done >= 4 ? 4 : count - done >= 2 ? 2 : 1;
        // Just the first group may replace; a later one doing so would wipe out the groups before
        // it.
        if (replace && done == 0) {
            mixSourcesWith<true>(sumLeft, sumRight, sources, n, frames, peaks);
        } else {
            mixSourcesWith<false>(sumLeft, sumRight, sources + done, n, frames, peaks + done);
        }
        done += n;
    }
}

// Mixes and applies a steady master gain without a separate pass over the sum. It gives peaks per
// source but none for the total.
TESSIRO_VECTOR_CLONES
bool mixSourcesToOutputs(float* outLeft, float* outRight, float* sumLeft, float* sumRight,
                         const MixSource* s, std::size_t count, std::uint32_t frames, float master,
                         std::uint32_t* peaks) noexcept {
    // For other counts it returns false before touching a buffer, and the caller has to mix and
    // apply the master gain separately.
    if (count != 4 && count != 8) return false;
    // Of eight sources the first four go to the sum, which still holds just those four on return.
    if (count == 8) mixSourcesWith<true>(sumLeft, sumRight, s, 4, frames, peaks);
    const MixSource* last = s + count - 4;
    // The flags arrive as types, since template arguments must be known at compile time; the
    // parameters' values go unused.
    const auto out = [&](auto replace, auto unity) {
        mixFourWith<decltype(replace)::value, 4, decltype(unity)::value, true>(
            sumLeft, sumRight, last[0].left, last[0].right, last[1].left, last[1].right,
            last[2].left, last[2].right, last[3].left, last[3].right, last, frames,
            peaks + count - 4, outLeft, outRight, master);
    };
    const bool unity =
        last[0].gain == 1.f && last[1].gain == 1.f && last[2].gain == 1.f && last[3].gain == 1.f;
    using Yes = std::true_type;
    using No = std::false_type;
    // With four sources nothing has been put in the sum yet, so it must not be read; with eight it
    // holds the first half.
    if (count == 4) {
        unity ? out(Yes{}, Yes{}) : out(Yes{}, No{});
    } else {
        unity ? out(No{}, Yes{}) : out(No{}, No{});
    }
    return true;
}

// Measures a block as it stands, on the same scale as the mixing functions; 0 when there are no
// frames.
TESSIRO_VECTOR_CLONES
std::uint32_t peakOf(const float* __restrict left, const float* __restrict right,
                     std::uint32_t frames) noexcept {
    std::uint32_t peak = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::uint32_t m = peakBitsOf(left[i], right[i]);
        peak = m > peak ? m : peak;
    }
    return peak;
}

TESSIRO_VECTOR_CLONES
void addInto(float* __restrict sumLeft, float* __restrict sumRight, const float* __restrict left,
             const float* __restrict right, std::uint32_t frames) noexcept {
    for (std::uint32_t i = 0; i < frames; ++i) {
        sumLeft[i] += left[i];
        sumRight[i] += right[i];
    }
}

// Scales the finished sum into the outputs, ramping as mixSlotInto does. The peak is taken before
// the master gain: a sum peaking at 0.8 with the master at 0.5 plays at 0.4 but returns the bits
// of 0.8.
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
