#pragma once

#include <cmath>
#include <optional>

namespace tessiro {

// Keeps a hardware fader from making its target jump: after the target moved some other way
// (a setup switch, a launch, the mouse), the fader takes over only once it passes the target's
// value or comes within `catchDistance` of it. Values are fractions of the travel, 0-1.
class SoftTakeover {
public:
    static constexpr double catchDistance = 2.0 / 127;

    // The fader moved to `fader` while the target stands at `current`: the value to give the
    // target, or none while the fader has not picked it up.
    std::optional<double> move(double fader, double current) noexcept {
        if (!caught_) {
            const bool near = std::fabs(fader - current) <= catchDistance;
            const bool crossed = last_ && (*last_ - current) * (fader - current) <= 0;
            caught_ = near || crossed;
        }
        last_ = fader;
        if (!caught_) return {};
        return fader;
    }

    // The target moved without the fader: wait for the fader to pick it up again.
    void release() noexcept { caught_ = false; }
    bool waiting() const noexcept { return !caught_; }

private:
    bool caught_ = false;
    std::optional<double> last_;
};

} // namespace tessiro
