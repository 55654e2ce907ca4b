/*
 * Holds the messages for an audio server or output device that cannot be used, each with the
 * English wording first and the Polish second, an order the positional initialisers depend on.
 */
#pragma once

#include "util/Lang.h"

namespace tessiro::jackTexts {

inline constexpr Text serverNotRunning{"the audio server (JACK or PipeWire) is not running",
                                       "serwer dźwięku (JACK lub PipeWire) nie działa"};
inline constexpr Text serverNotAnswering{"the audio server (JACK or PipeWire) does not answer",
                                         "serwer dźwięku (JACK lub PipeWire) nie odpowiada"};
inline constexpr Text deviceUnavailable{"the output device is not available",
                                        "urządzenie wyjściowe jest niedostępne"};

} // namespace tessiro::jackTexts
