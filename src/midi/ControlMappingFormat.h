#pragma once

#include "midi/ControlMappings.h"

#include <string>
#include <string_view>

namespace tessiro {

// The mappings as stored in the preferences: a JSON array of
// {"target","index","controller" or "note","channel"[,"sourceUID"]}.
std::string encodeControlMappings(const ControlMappings& mappings);
// Entries that are not well formed are left out, each with a diagnostic line.
ControlMappings decodeControlMappings(std::string_view json);

} // namespace tessiro
