#pragma once

#include <cstdint>
#include <vector>

namespace tessiro {

using Bytes = std::vector<std::uint8_t>;

} // namespace tessiro
