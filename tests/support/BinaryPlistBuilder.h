#pragma once

#include "util/Bytes.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tessiro::test {

inline void appendBigEndian(Bytes& out, std::uint64_t v, unsigned size) {
    for (unsigned i = size; i-- > 0;)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// A binary property list assembled from raw objects, for tests that need malformed ones.
// Offsets and references are four bytes wide.
inline Bytes assembleBinaryPlist(const std::vector<Bytes>& objects, std::uint64_t root = 0) {
    Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), object.begin(), object.end());
    }
    const std::uint64_t table = out.size();
    for (auto offset : offsets)
        appendBigEndian(out, offset, 4);
    out.insert(out.end(), 6, 0);
    out.push_back(4); // offset size
    out.push_back(4); // reference size
    appendBigEndian(out, objects.size(), 8);
    appendBigEndian(out, root, 8);
    appendBigEndian(out, table, 8);
    return out;
}

// An array (marker 0xA) or dictionary (0xD, keys first) of up to 14 entries.
inline Bytes containerObject(std::uint8_t type, std::initializer_list<std::uint64_t> refs) {
    const std::size_t entries = type == 0xD ? refs.size() / 2 : refs.size();
    Bytes out{std::uint8_t(type << 4 | entries)};
    for (auto ref : refs)
        appendBigEndian(out, ref, 4);
    return out;
}

} // namespace tessiro::test
