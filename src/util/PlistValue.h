/*
 * A variant holds one node of a property-list tree, and its dictionary and array alternatives hold
 * further nodes, so one value owns everything below it. Constructors pick the alternative from the
 * argument's type; readers must ask for exactly that type.
 */
#pragma once

#include "util/Bytes.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tessiro {

class PlistValue;
using PlistDictionary = std::map<std::string, PlistValue>;
using PlistArray = std::vector<PlistValue>;

// Seconds since 2001-01-01 00:00:00 UTC, as property lists count them.
struct PlistDate {
    double seconds = 0;
    bool operator==(const PlistDate&) const = default;
};

// One property-list value. Integers are signed 64-bit (two's complement on disk).
class PlistValue {
public:
    using Storage = std::variant<PlistDictionary, PlistArray, std::string, std::int64_t, double,
                                 bool, Bytes, PlistDate>;

    // There is no null alternative: a default value is an empty dictionary.
    PlistValue() : storage_(PlistDictionary{}) {}
    PlistValue(PlistDictionary v) : storage_(std::move(v)) {}
    PlistValue(PlistArray v) : storage_(std::move(v)) {}
    PlistValue(std::string v) : storage_(std::move(v)) {}
    // Without this overload a string literal would become a bool, since pointer-to-bool beats a
    // conversion through std::string.
    PlistValue(const char* v) : storage_(std::string(v)) {}
    PlistValue(std::int64_t v) : storage_(v) {}
    // Keeps a plain int from being ambiguous between the 64-bit, double and bool overloads.
    PlistValue(int v) : storage_(std::int64_t{v}) {}
    PlistValue(double v) : storage_(v) {}
    PlistValue(bool v) : storage_(v) {}
    PlistValue(Bytes v) : storage_(std::move(v)) {}
    PlistValue(PlistDate v) : storage_(v) {}

    const Storage& storage() const { return storage_; }
    Storage& storage() { return storage_; }

    template <class T> bool is() const { return std::holds_alternative<T>(storage_); }
    // Null when another type is held; an integer 1 is not readable as a double.
    template <class T> const T* get() const { return std::get_if<T>(&storage_); }
    template <class T> T* get() { return std::get_if<T>(&storage_); }

    bool operator==(const PlistValue& other) const { return storage_ == other.storage_; }

private:
    Storage storage_;
};

} // namespace tessiro
