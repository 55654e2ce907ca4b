/*
 * Reads the monotonic clock as one count of nanoseconds, where 2 s and 5 ns become 2000000005, and
 * derives the uptime from it.
 */
#include "backends/posix/SystemClock.h"

#include <time.h>

namespace tessiro {

std::uint64_t SystemClock::hostTicks() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000000ull + std::uint64_t(ts.tv_nsec);
}

double SystemClock::uptime() const {
    return secondsForHostTicks(hostTicks());
}

} // namespace tessiro
