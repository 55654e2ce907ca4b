#include "ext/ExtError.h"

namespace tessiro {

namespace {
constexpr Text code{"code", "kod"};
}

std::string ExtError::description() const {
    return step.str() + " (" + code.str() + " " + std::to_string(status) + ")";
}

} // namespace tessiro
