#pragma once

#include "util/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tessiro {

using PreferenceValue = std::variant<bool, std::int64_t, double, std::string, Bytes>;

// The user's preference store: typed values per key. Main thread only.
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual std::optional<PreferenceValue> value(const std::string& key) const = 0;
    virtual void setValue(const std::string& key, PreferenceValue value) = 0;
    virtual void remove(const std::string& key) = 0;
    // Writes pending changes to disk now.
    virtual void flush() = 0;

    bool contains(const std::string& key) const { return value(key).has_value(); }

    // Typed reads convert between numbers and booleans as a preference store does;
    // absent (or not convertible) reads as the type's zero.
    bool boolean(const std::string& key) const;
    std::int64_t integer(const std::string& key) const;
    double number(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<Bytes> data(const std::string& key) const;
    // The stored value as a finite number; absent when missing or of another kind.
    std::optional<double> finiteNumber(const std::string& key) const;

    void setBool(const std::string& key, bool v) { setValue(key, v); }
    void setInt(const std::string& key, std::int64_t v) { setValue(key, v); }
    void setDouble(const std::string& key, double v) { setValue(key, v); }
    void setString(const std::string& key, std::string v) { setValue(key, std::move(v)); }
    void setData(const std::string& key, Bytes v) { setValue(key, std::move(v)); }
};

} // namespace tessiro
