/*
 * Finds the first and last characters outside a fixed ASCII set and copies the stretch between
 * them.
 */
#include "util/Trim.h"

namespace tessiro {

std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

} // namespace tessiro
