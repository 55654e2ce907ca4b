#pragma once

#include "util/Bytes.h"
#include "util/PlistValue.h"

#include <optional>

namespace tessiro {

// Binary property list, version 1.0. Absent when the value cannot be serialised: a string or
// key that is not UTF-8 or holds a NUL, nesting deeper than 512, a date not finite or more than
// 2^31 seconds from 2001. Dates keep whole seconds exactly and fractions to about a microsecond.
std::optional<Bytes> encodeBinaryPlist(const PlistValue& value);
std::optional<Bytes> encodeBinaryPlist(const PlistDictionary& dictionary);

// Any property-list format libplist 2.2 reads: binary or XML.
// Absent for anything that is not a property list, and for what we refuse to hand to the
// parser: more than 64 MiB, nesting deeper than 512, more than a million values (a shared
// object counts each time it is referenced), XML with more than 10000 arrays and dictionaries,
// UIDs, 128-bit integers, dates more than 2^31 seconds from 2001, text that is not UTF-8.
std::optional<PlistValue> decodePlist(const Bytes& data);

// Absent unless the top level is a dictionary with string keys.
std::optional<PlistDictionary> decodePlistDictionary(const Bytes& data);

} // namespace tessiro
