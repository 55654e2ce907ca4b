#pragma once

#include "platform/SharedTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessiro {

class AudioEngine;
class InstrumentSlot;

// Follows up the slots whose sound the render thread silenced for holding NaN or infinity:
// resets the plug-in (it may recover) and shows it on the slot once per loaded instance.
// Main thread.
class InvalidSoundWatch {
public:
    void check(AudioEngine& engine, const std::vector<std::unique_ptr<InstrumentSlot>>& slots);

private:
    std::array<std::int64_t, slotCount> toldForLoad_ = [] {
        std::array<std::int64_t, slotCount> none;
        none.fill(-1);
        return none;
    }();
};

} // namespace tessiro
