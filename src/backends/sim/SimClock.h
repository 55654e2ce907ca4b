/*
 * Derives ticks and wall time from one atomic uptime in seconds, so they move together, and only
 * when set() or advance() is called.
 */
#pragma once

#include "platform/Clock.h"

#include <atomic>

namespace tessiro {

// Virtual time the test sets. Host ticks are nanoseconds of uptime.
class SimClock final : public Clock {
public:
    explicit SimClock(double startUptime = 1000.0) : uptime_(startUptime) {}

    double uptime() const override { return uptime_.load(); }
    std::uint64_t hostTicks() const override {
        return static_cast<std::uint64_t>(uptime_.load() * 1e9);
    }
    double secondsForHostTicks(std::uint64_t ticks) const override { return double(ticks) / 1e9; }
    std::chrono::system_clock::time_point now() const override {
        // At the default uptime of 1000 this is 1,800,001,000 seconds after the clock's epoch.
        return std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<double>(wallAtZero_ + uptime_.load())));
    }

    void set(double uptime) { uptime_.store(uptime); }
    // Load and store are separate steps, so only one thread should move the clock.
    void advance(double seconds) { uptime_.store(uptime_.load() + seconds); }

private:
    std::atomic<double> uptime_;
    double wallAtZero_ = 1.8e9; // some day in 2027
};

} // namespace tessiro
