#pragma once

#include "util/Lang.h"

// The steps of opening and starting an input capture, as a user reads them when one fails.
namespace tessiro::extSteps {

inline constexpr Text noAudioSystem{"Audio server not found", "Brak serwera audio"};
inline constexpr Text creatingInput{"Creating input", "Tworzenie wejścia"};
inline constexpr Text selectingInput{"Selecting input", "Wybór wejścia"};
inline constexpr Text readingFormat{"Reading input format", "Odczyt formatu wejścia"};
inline constexpr Text noChannels{"Input has no channels", "Wejście bez kanałów"};
inline constexpr Text installingCallback{"Installing input callback", "Podpięcie odczytu"};
inline constexpr Text startingInput{"Starting input", "Start wejścia"};

// How a failed step shows the status of its call: "(code -50)".
inline constexpr Text code{"code", "kod"};

} // namespace tessiro::extSteps
