#pragma once

#include "platform/Clock.h"

namespace tessiro {

// CLOCK_MONOTONIC uptime; host ticks are its nanoseconds.
class SystemClock final : public Clock {
public:
    double uptime() const override;
    std::uint64_t hostTicks() const override;
    double secondsForHostTicks(std::uint64_t ticks) const override { return double(ticks) / 1e9; }
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::now();
    }
};

} // namespace tessiro
