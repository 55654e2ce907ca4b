/*
 * Counts lines in windows of at least a second, not aligned to a clock; the left-out count
 * outlives its window until summary reports it.
 */
#include "midi/TraceLimiter.h"

namespace tessiro {

void TraceLimiter::advance(double now) {
    if (now - windowStart_ < 1.0) return;
    windowStart_ = now;
    written_ = 0;
}

std::optional<std::string> TraceLimiter::summary(double now) {
    // Call this before admit, which would restart an expired window and hold the count back for
    // another second.
    if (leftOut_ == 0 || now - windowStart_ < 1.0) return {};
    std::string line = "MIDI … pominięto w śladzie komunikatów: " + std::to_string(leftOut_);
    leftOut_ = 0;
    advance(now);
    return line;
}

bool TraceLimiter::admit(double now) {
    advance(now);
    if (written_ < linesPerSecond) {
        ++written_;
        return true;
    }
    ++leftOut_;
    return false;
}

} // namespace tessiro
