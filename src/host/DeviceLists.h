#pragma once

#include "host/DeviceInfo.h"
#include "util/Signal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

struct Platform;

// Owns the output and input device lists and the choice of the output device (kept under
// "outputUID"). Main thread.
class DeviceLists {
public:
    explicit DeviceLists(const Platform& platform) : platform_(platform) {}

    Observable<std::vector<OutputDeviceInfo>> outputDevices;
    Observable<std::vector<InputDeviceInfo>> inputDevices;
    Observable<std::uint32_t> selectedOutputID{0};
    // After a new output device was chosen and remembered.
    Signal<> selectedOutputChanged;

    void refreshOutputDevices();
    void refreshInputDevices();
    std::optional<std::string> defaultInputUID() const;
    void setSelectedOutputID(std::uint32_t id);
    std::optional<OutputDeviceInfo> selectedOutput() const;

private:
    const Platform& platform_;
};

} // namespace tessiro
