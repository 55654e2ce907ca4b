/*
 * Plain records of one output or input device, compared field by field, which the device lists
 * publish and look up by id.
 */
#pragma once

#include <cstdint>
#include <string>

namespace tessiro {

struct OutputDeviceInfo {
    std::uint32_t id = 0;
    std::string uid;
    std::string name;
    bool operator==(const OutputDeviceInfo&) const = default;
};

struct InputDeviceInfo {
    std::uint32_t id = 0;
    std::string uid;
    std::string name;
    int channels = 0;
    bool operator==(const InputDeviceInfo&) const = default;
};

} // namespace tessiro
