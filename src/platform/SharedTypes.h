#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tessiro {

// The sourceUID that stands for the computer keyboard (bit pattern 0x80000000).
inline constexpr std::int32_t keyboardSourceUID = INT32_MIN;

// The pluginID of an EXT IN slot.
inline constexpr std::string_view extInPluginID = "Orlo.EXT.IN";

inline constexpr std::array<int, 7> bufferSizes = {16, 32, 64, 128, 256, 512, 1024};

inline constexpr int slotCount = 8;

} // namespace tessiro
