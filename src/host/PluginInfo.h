#pragma once

#include "platform/PluginHost.h"

#include <string>

namespace tessiro {

// One installed instrument as the catalogue lists it. Identified by id alone.
struct PluginInfo {
    std::string id;   // "%08X-%08X-%08X": type, subtype, manufacturer
    std::string name; // manufacturer + ": " + plug-in name
    PluginComponent componentDescription;
    bool sandboxSafe = true;
    // Why it can never load here; empty when it may. Listed all the same, but not usable.
    std::string unavailableReason;

    bool operator==(const PluginInfo& other) const { return id == other.id; }
};

} // namespace tessiro
