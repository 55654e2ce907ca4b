// libFuzzer harness: the property-list reader (binary and XML) and writing back what it read.
#include "util/PlistCodec.h"

#include <cstddef>
#include <cstdint>

using namespace tessiro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(data, data + size);
    if (auto value = decodePlist(bytes)) encodeBinaryPlist(*value);
    decodePlistDictionary(bytes);
    return 0;
}
