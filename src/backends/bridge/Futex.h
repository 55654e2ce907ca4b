#pragma once

#include <atomic>
#include <cstdint>

// Waiting on a word of memory shared between processes, as JACK wakes its clients.
namespace tessiro::bridge {

// Wakes every thread (of any process) waiting on `word`.
void futexWake(std::atomic<std::uint32_t>& word) noexcept;
// Sleeps while `word` holds `expected`, at most `timeoutNs` nanoseconds (negative: no limit).
// Returns early on a wake or a signal; the caller checks the word again.
void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected,
               std::int64_t timeoutNs) noexcept;
// Tells the processor that the thread is spinning on a word another core will write.
inline void cpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
// CLOCK_MONOTONIC in nanoseconds (no system call on Linux: it goes through the vDSO).
std::int64_t monotonicNs() noexcept;

} // namespace tessiro::bridge
