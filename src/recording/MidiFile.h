#pragma once

#include "util/Bytes.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tessiro {

// One message recorded for a slot: seconds since the session started and its bytes.
struct RecordedMidiEvent {
    double time = 0;
    std::uint8_t bytes[3] = {};
    std::uint8_t length = 0; // 2 or 3
};

// A Standard MIDI File (format 0, one track, 480 ticks per quarter) with the events in time
// order, a tempo and a track name, ending exactly at `lengthSeconds` with every note closed.
Bytes midiFile(const std::vector<RecordedMidiEvent>& events, double lengthSeconds,
               std::string_view name, int tempo);

} // namespace tessiro
