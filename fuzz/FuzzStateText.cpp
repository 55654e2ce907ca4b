// libFuzzer harness: the Turtle check of a plug-in state text (state texts come from setups).
#include "backends/lv2/StateText.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tessiro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    isStateTextFor(text, "urn:tessiro:test-synth");
    return 0;
}
