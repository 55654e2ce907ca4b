#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessiro {

// The messages of the last 5 ms, to tell the copy of a message that reaches us from a second
// source at the same moment (a keyboard connected twice, a thru port). Fixed size: a burst
// denser than the capacity within 5 ms forgets its oldest entries first.
class DuplicateWindow {
public:
    static constexpr std::size_t capacity = 256;
    static constexpr double span = 0.005;

    // Render thread: never blocks or allocates. Forgets entries strictly more than 5 ms before
    // `now`, tells whether a different source sent the same packed value within the window,
    // and remembers this message.
    bool admit(std::uint32_t packed, int source, double now) noexcept;

    std::size_t size() const noexcept { return count_; }

private:
    struct Entry {
        std::uint32_t packed;
        int source;
        double time;
    };
    std::array<Entry, capacity> entries_{};
    std::size_t count_ = 0;
};

} // namespace tessiro
