#pragma once

#include <string>
#include <string_view>

namespace tessiro {

// The text without white space (space, tab, line breaks, vertical tab, form feed) at its ends.
std::string trimmed(std::string_view text);

} // namespace tessiro
