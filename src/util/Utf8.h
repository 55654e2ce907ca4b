#pragma once

#include <cstddef>
#include <string_view>

namespace tessiro {

// Length of the well-formed UTF-8 sequence starting at text[at], or 0 when there is none
// (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

bool isValidUtf8(std::string_view text);

// The code point of the well-formed sequence of `length` bytes at text[at] (as
// utf8SequenceLength measured it).
char32_t utf8CodePointAt(std::string_view text, std::size_t at, std::size_t length);

// The text without white space and line breaks at either end: ASCII's, and Unicode's space
// separators (no-break space, em space, ideographic space…), line and paragraph separators and
// next line.
std::string_view trimmedUnicodeSpace(std::string_view text);

// The first `count` characters of the text; a byte that starts no valid sequence counts as one.
std::string_view utf8Prefix(std::string_view text, std::size_t count);

} // namespace tessiro
