#pragma once

#include <cstdint>
#include <string_view>

namespace tessiro {

// 32-bit FNV-1a over the bytes of a string.
constexpr std::uint32_t fnv1a32(std::string_view bytes) {
    std::uint32_t hash = 0x811C9DC5u;
    for (char c : bytes) {
        hash ^= std::uint8_t(c);
        hash *= 0x01000193u;
    }
    return hash;
}

} // namespace tessiro
