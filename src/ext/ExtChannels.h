#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessiro {

// Which input channels an EXT IN slot takes: a stereo pair from `first`, or `first` alone on
// both sides.
struct ExtChannels {
    std::int64_t first = 0;
    bool stereo = true;
    bool operator==(const ExtChannels&) const = default;

    // "Stereo 1–2", "Mono 3" (an en dash).
    std::string label() const;
    // For pickers: "0-true".
    std::string identity() const;
    // The choices for a device with `count` channels: every complete stereo pair, then every
    // mono channel (only the first when the device has fewer than two).
    static std::vector<ExtChannels> options(int count);
};

} // namespace tessiro
