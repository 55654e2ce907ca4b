#pragma once

#include "util/Bytes.h"
#include "util/PlistValue.h"

#include <optional>

namespace tessiro {

// Binary property list, version 1.0. Absent when the value cannot be serialised.
std::optional<Bytes> encodeBinaryPlist(const PlistValue& value);

// Any property-list format (binary, XML, OpenStep as libplist reads them).
// Absent for anything that is not a property list.
std::optional<PlistValue> decodePlist(const Bytes& data);

// Absent unless the top level is a dictionary with string keys.
std::optional<PlistDictionary> decodePlistDictionary(const Bytes& data);

} // namespace tessiro
