// libFuzzer harness: the setup file reader and the "slots" preference reader.
#include "setups/SetupFormat.h"
#include "util/Diagnostics.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tessiro;

// Gives the same bytes to both readers as text, and traps when a decoded slot's gain or channel
// lies outside its limits, so that a missed clamp counts as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ClampedMember> clamped;
    if (auto setup = decodeSetupFile(text, &clamped)) {
        for (const auto& slot : setup->slots) {
            if (slot.config.gainDb < minimumGainDb || slot.config.gainDb > maximumGainDb)
                __builtin_trap();
            if (slot.config.channel < 0 || slot.config.channel > maximumChannel) __builtin_trap();
        }
        // Only a setup that decoded is encoded again.
        encodeSetupFile(*setup);
    }
    decodeSlotConfigs(text, &clamped);
    return 0;
}
