#pragma once

#include <cstdint>
#include <string>

namespace tessiro {

// A MIDI source or destination as the pickers show it.
struct MIDISourceInfo {
    std::int32_t id = 0; // unique ID; 0 when unreadable
    std::string name;
    bool operator==(const MIDISourceInfo&) const = default;
};

} // namespace tessiro
