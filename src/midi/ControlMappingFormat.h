#pragma once

#include "midi/ControlMappings.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessiro {

// The mappings as stored in the preferences: a JSON array of
// {"target","index","controller" or "note","channel"[,"sourceUID"]}.
std::string encodeControlMappings(const ControlMappings& mappings);
// Entries that are not well formed are left out, each with a diagnostic line.
ControlMappings decodeControlMappings(std::string_view json);

class JsonWriter;

// A slot's parameter controls, as its configuration stores them: a JSON array of
// {"parameter","controller" or "note","channel"[,"sourceUID"]}.
void writeParameterControls(JsonWriter& w, const ParameterControls& controls);
// Entries that are not well formed, or name a parameter an earlier entry names, are left out;
// `bad` receives their places in the array.
ParameterControls readParameterControls(const nlohmann::json& array, std::vector<std::size_t>* bad);

} // namespace tessiro
