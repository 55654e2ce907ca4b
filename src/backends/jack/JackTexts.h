#pragma once

#include "util/Lang.h"

namespace tessiro::jackTexts {

inline constexpr Text serverNotRunning{"the audio server (JACK or PipeWire) is not running",
                                       "serwer dźwięku (JACK lub PipeWire) nie działa"};
inline constexpr Text deviceUnavailable{"the output device is not available",
                                        "urządzenie wyjściowe jest niedostępne"};

} // namespace tessiro::jackTexts
