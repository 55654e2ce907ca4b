#pragma once

#include "util/KeyZone.h"

#include <optional>
#include <string>
#include <string_view>

namespace tessiro {

// Note names with middle C (note 60) as C4: 0 is C-1, 127 is G9. Sharps are written "#".
std::string noteName(int note);
// "C4", "c#4", "Db3", "C-1", or a plain note number 0-127; none for anything else.
std::optional<int> parseNoteName(std::string_view text);
// "C2–B3 +12", "C2–B3", "+12"; empty for the full range without transpose.
std::string keyZoneText(const KeyZone& zone);

} // namespace tessiro
