#pragma once

#include "util/KeyZone.h"

#include <algorithm>
#include <optional>

namespace tessiro {

// Sets a key range from the next two keys played, in either order. Main thread.
class KeyLearn {
public:
    void start() noexcept {
        active_ = true;
        first_.reset();
    }
    void cancel() noexcept { active_ = false; }
    bool active() const noexcept { return active_; }

    // A played key; the zone's range once the second key came, with its transpose kept.
    std::optional<KeyZone> key(int note, KeyZone zone) noexcept {
        if (!active_ || !KeyZone::validNote(note)) return {};
        if (!first_) {
            first_ = note;
            return {};
        }
        zone.lowNote = std::min(*first_, note);
        zone.highNote = std::max(*first_, note);
        active_ = false;
        return zone;
    }

private:
    bool active_ = false;
    std::optional<int> first_;
};

} // namespace tessiro
