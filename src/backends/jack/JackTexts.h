#pragma once

#include "util/Lang.h"

namespace tessiro::jackTexts {

inline constexpr Text serverNotRunning{"the JACK audio server is not running",
                                       "serwer dźwięku JACK nie działa"};
inline constexpr Text serverNotAnswering{"the JACK audio server does not answer",
                                         "serwer dźwięku JACK nie odpowiada"};
inline constexpr Text deviceUnavailable{"the output device is not available",
                                        "urządzenie wyjściowe jest niedostępne"};

} // namespace tessiro::jackTexts
