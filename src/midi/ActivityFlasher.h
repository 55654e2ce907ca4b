#pragma once

#include "platform/MainLoop.h"

#include <array>
#include <functional>

namespace tessiro {

// Main thread: lights a MIDI activity dot (0-7 a slot, 8 the global dot) for a moment after
// each flash the router hands over. One pending task puts out every dot that is due, however
// many flashes come: a steady stream of notes costs no timer per note.
class ActivityFlasher {
public:
    static constexpr double litSeconds = 0.12;
    static constexpr int dotCount = 9;

    using SetLit = std::function<void(int index, bool lit)>;

    ActivityFlasher(MainLoop& loop, SetLit setLit);
    ~ActivityFlasher();
    ActivityFlasher(const ActivityFlasher&) = delete;
    ActivityFlasher& operator=(const ActivityFlasher&) = delete;

    // Lights the dot now and puts it out litSeconds later; a new flash meanwhile starts the
    // time again, so a steady stream keeps the dot lit. Other indices are ignored.
    void flash(int index);

private:
    void putOutDue();
    void scheduleAt(double due);

    MainLoop& loop_;
    SetLit setLit_;
    std::array<bool, dotCount> lit_{};
    std::array<double, dotCount> litUntil_{};
    TaskId pending_ = 0;
};

} // namespace tessiro
