#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tessiro {

// FNV-1a, 32 bits, over the bytes as given (UTF-8 for text). Stable across runs and machines,
// which is what stored plug-in and endpoint identifiers need.
constexpr std::uint32_t fnv1a32(std::string_view bytes) {
    std::uint32_t hash = 2166136261u;
    for (char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

// "%08X-%08X-%08X": type, subtype and manufacturer of a component, as stored identifiers
// spell them.
inline std::string componentIdentifier(std::uint32_t type, std::uint32_t subtype,
                                       std::uint32_t manufacturer) {
    char text[32];
    std::snprintf(text, sizeof text, "%08X-%08X-%08X", static_cast<unsigned>(type),
                  static_cast<unsigned>(subtype), static_cast<unsigned>(manufacturer));
    return text;
}

} // namespace tessiro
