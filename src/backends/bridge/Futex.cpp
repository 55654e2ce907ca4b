#include "backends/bridge/Futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace tessiro::bridge {

namespace {

std::uint32_t* address(std::atomic<std::uint32_t>& word) {
    // A lock-free 32-bit atomic is laid out as the plain word the kernel compares.
    return reinterpret_cast<std::uint32_t*>(&word);
}

} // namespace

// Not FUTEX_PRIVATE_FLAG: the waiter is in the other process.
void futexWake(std::atomic<std::uint32_t>& word) noexcept {
    syscall(SYS_futex, address(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected,
               std::int64_t timeoutNs) noexcept {
    timespec relative{timeoutNs / 1000000000, timeoutNs % 1000000000};
    syscall(SYS_futex, address(word), FUTEX_WAIT, expected, timeoutNs < 0 ? nullptr : &relative,
            nullptr, 0);
}

std::int64_t monotonicNs() noexcept {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

} // namespace tessiro::bridge
