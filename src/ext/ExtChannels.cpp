/*
 * Turns a channel choice into display text and a picker key, and lists the choices for a device.
 */
#include "ext/ExtChannels.h"

#include <algorithm>

namespace tessiro {

std::string ExtChannels::label() const {
    if (stereo) return "Stereo " + std::to_string(first + 1) + "\u2013" + std::to_string(first + 2);
    return "Mono " + std::to_string(first + 1);
}

std::string ExtChannels::identity() const {
    return std::to_string(first) + "-" + (stereo ? "true" : "false");
}

std::vector<ExtChannels> ExtChannels::options(int count) {
    std::vector<ExtChannels> list;
    // Five channels give pairs 1–2 and 3–4; the fifth has no partner and appears only as mono.
    for (int first = 0; first + 1 < count; first += 2)
        list.push_back({first, true});
    for (int channel = 0; channel < std::max(count, 1); ++channel)
        list.push_back({channel, false});
    return list;
}

} // namespace tessiro
