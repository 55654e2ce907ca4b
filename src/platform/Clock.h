#pragma once

#include <chrono>
#include <cstdint>

namespace tessiro {

// All members may be called from any thread, the render thread included (no locks, no allocation).
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds since boot (monotonic).
    virtual double uptime() const = 0;
    // Host time ticks (monotonic) and their conversion.
    virtual std::uint64_t hostTicks() const = 0;
    virtual double secondsForHostTicks(std::uint64_t ticks) const = 0;
    // Wall clock.
    virtual std::chrono::system_clock::time_point now() const = 0;
};

} // namespace tessiro
