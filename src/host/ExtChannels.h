/*
 * A plain value, compared by first channel and stereo flag.
 */
#pragma once

#include <cstdint>

namespace tessiro {

struct ExtChannels {
    std::int64_t first = 0;
    bool stereo = true;
    bool operator==(const ExtChannels&) const = default;
};

} // namespace tessiro
