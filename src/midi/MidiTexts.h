/*
 * Pairs the English and Polish wording for velocity at compile time.
 */
#pragma once

#include "util/Lang.h"

namespace tessiro::midiTexts {

inline constexpr Text velocity{"velocity", "dynamika"};

} // namespace tessiro::midiTexts
