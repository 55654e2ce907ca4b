/*
 * Builds the text of an error from its step and status.
 */
#include "ext/ExtError.h"

#include "ext/ExtTexts.h"

namespace tessiro {

std::string ExtError::description() const {
    return step.str() + " (" + extSteps::code.str() + " " + std::to_string(status) + ")";
}

} // namespace tessiro
