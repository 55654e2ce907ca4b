/*
 * Keeps preferences in a map and counts writes and flushes, so a test can check both what was
 * stored and how often; nothing outlives the object.
 */
#pragma once

#include "platform/Preferences.h"

#include <map>

namespace tessiro {

// The preference store in memory, for tests.
class MemoryPreferences final : public Preferences {
public:
    std::optional<PreferenceValue> value(const std::string& key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return {};
        return it->second;
    }
    void setValue(const std::string& key, PreferenceValue value) override {
        values_[key] = std::move(value);
        ++writes;
    }
    // Not counted in writes, even when the key was present.
    void remove(const std::string& key) override { values_.erase(key); }
    void flush() override { ++flushes; }

    int writes = 0;
    int flushes = 0;

private:
    std::map<std::string, PreferenceValue> values_;
};

} // namespace tessiro
