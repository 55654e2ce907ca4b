#pragma once

#include <string_view>

namespace tessiro {

// Whether `a` sorts before `b` in a list a user reads: case-insensitive, and letters with
// diacritics among their base letters ("Ålesund" with the A's, "éclair" with the E's, "Łódź"
// with the L's), a plain letter before its accented forms when all else is equal. Covers the
// Latin letters of Latin-1 and Latin Extended-A; other characters compare by code point.
bool nameBefore(std::string_view a, std::string_view b);

} // namespace tessiro
