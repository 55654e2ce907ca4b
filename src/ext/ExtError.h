#pragma once

#include "util/Lang.h"

#include <cstdint>
#include <string>

namespace tessiro {

// A failed step of an input capture, with the status of the call that failed (-1 when the
// system gave none).
struct ExtError {
    Text step;
    std::int32_t status = -1;

    // "Creating input (code -50)" / "Tworzenie wejścia (kod -50)".
    std::string description() const;
};

} // namespace tessiro
