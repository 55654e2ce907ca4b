#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tessiro {

// Keeps the MIDI trace readable under a flood: at most `linesPerSecond` lines in each second,
// then, once that second is over, one line counting what was left out. Main thread.
class TraceLimiter {
public:
    static constexpr std::size_t linesPerSecond = 40;

    // The line counting what the last full second left out, when it left out anything.
    std::optional<std::string> summary(double now);
    // True when a line may be written now; false when it is only counted.
    bool admit(double now);
    // Lines lost before they reached the limiter (a full queue) are counted too.
    void leaveOut(std::size_t lines) { leftOut_ += lines; }

private:
    void advance(double now);

    double windowStart_ = -1e300;
    std::size_t written_ = 0;
    std::size_t leftOut_ = 0;
};

} // namespace tessiro
