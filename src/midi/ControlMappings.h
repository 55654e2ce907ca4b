#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tessiro {

// What a hardware control can be mapped to.
enum class ControlTarget : std::uint8_t {
    slotLevel,
    slotMute,
    slotHold,
    masterVolume,
    setup,
    startStop,
    panic,
    pluginParameter, // an input control port of a slot's plug-in
};

// One target: `index` is the slot (0-7) or the setup place (0-9), 0 for the others;
// `parameter` is the plug-in's port number for a plug-in parameter.
struct ControlTargetRef {
    ControlTarget kind = ControlTarget::panic;
    int index = 0;
    std::uint32_t parameter = 0;

    bool operator==(const ControlTargetRef&) const = default;
    // Follows the control over its travel; the others act on a press. A plug-in parameter
    // says so itself (a toggle acts on a press).
    bool continuous() const noexcept {
        return kind == ControlTarget::slotLevel || kind == ControlTarget::masterVolume;
    }
};

inline constexpr int highestMappableController = 119; // 120-127 are channel mode messages

// A controller or a note on one channel, from one input or any.
struct ControlSource {
    bool note = false;
    int number = 0;                        // controller 0-119 or note 0-127
    int channel = 1;                       // 1-16
    std::optional<std::int32_t> sourceUID; // absent: any input

    bool operator==(const ControlSource&) const = default;
};

struct ControlMapping {
    ControlSource source;
    ControlTargetRef target;

    bool operator==(const ControlMapping&) const = default;
};

using ControlMappings = std::vector<ControlMapping>;

// A control mapped to one of a slot's plug-in parameters, as the slot keeps it.
struct ParameterControl {
    std::uint32_t parameter = 0; // the plug-in's port number
    ControlSource source;

    bool operator==(const ParameterControl&) const = default;
};

using ParameterControls = std::vector<ParameterControl>;

// A mapped message on its way to the main thread: the controller's value, or the note's
// velocity (0 for its release).
struct ControlEvent {
    ControlTargetRef target;
    std::uint8_t value = 0;
    bool note = false;
};

// Render thread: never blocks or allocates. The mapping that takes a message of `type` (status
// with the channel masked) on `channel` (1-16) from `uid`, or null. A duplicate only reaches
// mappings restricted to its own input. A mapping restricted to the message's input goes before
// one that takes any input.
inline const ControlMapping* findMapping(const ControlMappings& mappings, int type, int channel,
                                         int data1, std::optional<std::int32_t> uid,
                                         bool duplicate) noexcept {
    const bool note = type == 0x90 || type == 0x80;
    if (!note && (type != 0xB0 || data1 > highestMappableController)) return nullptr;
    const ControlMapping* anyInput = nullptr;
    for (const ControlMapping& m : mappings) {
        const ControlSource& s = m.source;
        if (s.note != note || s.number != data1 || s.channel != channel) continue;
        if (s.sourceUID ? (!uid || *uid != *s.sourceUID) : duplicate) continue;
        if (s.sourceUID) return &m;
        if (!anyInput) anyInput = &m;
    }
    return anyInput;
}

} // namespace tessiro
