#pragma once

#include "util/Signal.h"

namespace tessiro {

// Level, clip and MIDI activity of one slot (or of the header dot). Main thread.
struct MeterState {
    Observable<float> level{0.0f}; // 0-1 on a 60 dB scale
    Observable<bool> clipping{false};
    Observable<bool> midi{false};
    double clipUntil = 0; // uptime until which the clip indicator stays lit
};

} // namespace tessiro
