#pragma once

#include <cstddef>
#include <string_view>

namespace tessiro {

// Length of the well-formed UTF-8 sequence starting at text[at], or 0 when there is none
// (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

bool isValidUtf8(std::string_view text);

// The first `count` characters of the text; a byte that starts no valid sequence counts as one.
std::string_view utf8Prefix(std::string_view text, std::size_t count);

} // namespace tessiro
