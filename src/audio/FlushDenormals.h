#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace tessiro {

// Render thread: while it lives, results and inputs in the denormal range count as zero
// (flush-to-zero and denormals-are-zero); the thread's own mode comes back afterwards.
// Decaying tails and filters that reach that range cost many times their normal CPU otherwise.
class FlushDenormals {
public:
    FlushDenormals() noexcept {
#if defined(__SSE__) || defined(__x86_64__)
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | ftzDaz);
#elif defined(__aarch64__)
        asm volatile("mrs %0, fpcr" : "=r"(saved_));
        asm volatile("msr fpcr, %0" : : "r"(saved_ | fz));
#endif
    }
    ~FlushDenormals() {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(static_cast<unsigned>(saved_));
#elif defined(__aarch64__)
        asm volatile("msr fpcr, %0" : : "r"(saved_));
#endif
    }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
#if defined(__SSE__) || defined(__x86_64__)
    static constexpr unsigned ftzDaz = 0x8040; // MXCSR: FTZ (bit 15) and DAZ (bit 6)
    unsigned saved_ = 0;
#elif defined(__aarch64__)
    static constexpr std::uint64_t fz = std::uint64_t(1) << 24; // FPCR.FZ
    std::uint64_t saved_ = 0;
#endif
};

} // namespace tessiro
