#pragma once

#include <lv2/urid/urid.h>

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessiro {

// The one URID map of the process. Every instance and every state goes through it: a state
// restored through another map would silently lose its contents. Any thread; plug-ins map at
// instantiation, and a late lookup from run() only holds the lock for a table probe.
class UridMap {
public:
    static UridMap& shared();

    LV2_URID map(std::string_view uri);
    // Null for an unknown id. The text lives as long as the process.
    const char* unmap(LV2_URID urid);

    LV2_URID_Map* mapFeature() { return &map_; }
    LV2_URID_Unmap* unmapFeature() { return &unmap_; }

private:
    UridMap();

    std::mutex mutex_;
    std::unordered_map<std::string_view, LV2_URID> ids_;
    std::deque<std::string> uris_; // index = id - 1; a deque never moves its strings
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
};

} // namespace tessiro
