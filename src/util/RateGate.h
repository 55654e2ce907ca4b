#pragma once

#include <algorithm>
#include <limits>

namespace tessiro {

// Lets something through at most `perSecond` times a second on average, however often it is
// asked: a caller ticking slightly faster than the rate is not cut to half of it, and a
// quiet while earns no burst.
class RateGate {
public:
    explicit RateGate(double perSecond) : interval_(1.0 / perSecond) {}

    // True when it may happen now (`now` in seconds, never going back).
    bool pass(double now) {
        if (now < next_) return false;
        next_ = std::max(next_ + interval_, now + interval_ / 2);
        return true;
    }

private:
    double interval_;
    double next_ = -std::numeric_limits<double>::infinity();
};

} // namespace tessiro
