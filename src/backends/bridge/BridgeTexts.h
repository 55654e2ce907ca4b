/*
 * Keeps the message for a bridge process that fails to start, in English and Polish.
 */
#pragma once

#include "util/Lang.h"

namespace tessiro::bridgeTexts {

inline constexpr Text noProcess{"The plug-in's own process could not be started",
                                "Nie udało się uruchomić osobnego procesu wtyczki"};

} // namespace tessiro::bridgeTexts
