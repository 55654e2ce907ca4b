#pragma once

#include "util/Lang.h"

#include <cstdint>
#include <string>

namespace tessiro {

// The steps of opening and starting an input capture, as a user reads them when one fails.
namespace extSteps {
inline constexpr Text noAudioSystem{"Audio server not found", "Brak serwera audio"};
inline constexpr Text creatingInput{"Creating input", "Tworzenie wejścia"};
inline constexpr Text selectingInput{"Selecting input", "Wybór wejścia"};
inline constexpr Text readingFormat{"Reading input format", "Odczyt formatu wejścia"};
inline constexpr Text noChannels{"Input has no channels", "Wejście bez kanałów"};
inline constexpr Text installingCallback{"Installing input callback", "Podpięcie odczytu"};
inline constexpr Text startingInput{"Starting input", "Start wejścia"};
} // namespace extSteps

// A failed step of an input capture, with the status of the call that failed (-1 when the
// system gave none).
struct ExtError {
    Text step;
    std::int32_t status = -1;

    // "Creating input (code -50)" / "Tworzenie wejścia (kod -50)".
    std::string description() const;
};

} // namespace tessiro
