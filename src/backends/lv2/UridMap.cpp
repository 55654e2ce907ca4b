/*
 * Hands out small integer ids for URIs, and the URIs back, from one table under one lock; the C
 * callbacks in the two LV2 features lead into the same two methods.
 */
#include "backends/lv2/UridMap.h"

namespace tessiro {

UridMap& UridMap::shared() {
    static UridMap instance;
    return instance;
}

UridMap::UridMap() {
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
        return uri ? static_cast<UridMap*>(handle)->map(uri) : 0;
    };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        return static_cast<UridMap*>(handle)->unmap(urid);
    };
}

LV2_URID UridMap::map(std::string_view uri) {
    std::lock_guard guard(mutex_);
    if (auto found = ids_.find(uri); found != ids_.end()) return found->second;
    // The key is a view, so it must point at the deque's own copy and not at the caller's text.
    // The first URI gets id 1, which leaves 0 for "none".
    const std::string& stored = uris_.emplace_back(uri);
    auto id = static_cast<LV2_URID>(uris_.size());
    ids_.emplace(stored, id);
    return id;
}

const char* UridMap::unmap(LV2_URID urid) {
    std::lock_guard guard(mutex_);
    if (urid == 0 || urid > uris_.size()) return nullptr;
    return uris_[urid - 1].c_str();
}

} // namespace tessiro
