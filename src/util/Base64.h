#pragma once

#include "util/Bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace tessiro {

// Standard alphabet with padding.
std::string base64Encode(const Bytes& data);

// Strict: only the standard alphabet, length a multiple of 4, correct padding. Absent otherwise.
std::optional<Bytes> base64Decode(std::string_view text);

} // namespace tessiro
