#pragma once

#include "midi/ControlMappings.h"
#include "util/KeyZone.h"
#include "util/ReceiveFilter.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tessiro {

// The domains a read value is clamped into: the level slider's range, the MIDI channels
// (0 Omni) and the EXT IN input channel indexes.
inline constexpr float minimumGainDb = -40;
inline constexpr float maximumGainDb = 12;
inline constexpr std::int64_t maximumChannel = 16;
inline constexpr std::int64_t maximumExtFirst = 255;

// The persisted configuration of one slot.
struct SlotConfig {
    std::string pluginID;     // empty: empty slot; "Orlo.EXT.IN": EXT IN
    std::int64_t channel = 0; // 0 Omni, 1-16
    float gainDb = 0;
    bool muted = false;
    std::optional<std::int32_t> sourceUID; // absent: all inputs
    std::optional<std::string> extDeviceUID;
    std::optional<std::int64_t> extFirst;
    std::optional<bool> extStereo;
    std::optional<std::int32_t> midiOutUID;
    KeyZone zone;            // written only when it differs from the full range without transpose
    bool ownProcess = false; // the plug-in runs in a process of its own
    ReceiveFilter receive{}; // written only where it differs from passing everything
    ParameterControls parameterControls{}; // written only when there are any

    bool operator==(const SlotConfig&) const = default;
};

} // namespace tessiro
