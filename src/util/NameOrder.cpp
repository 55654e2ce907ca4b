#include "util/NameOrder.h"

#include "util/Utf8.h"

#include <algorithm>
#include <array>
#include <string>

namespace tessiro {

namespace {

struct Fold {
    char32_t first, last;
    const char* base;
};

// Latin letters with diacritics, and ligatures, with the letters they sort as.
constexpr std::array<Fold, 56> folds{{
    {0xC0, 0xC5, "a"},   {0xC6, 0xC6, "ae"},   {0xC7, 0xC7, "c"},   {0xC8, 0xCB, "e"},
    {0xCC, 0xCF, "i"},   {0xD0, 0xD0, "d"},    {0xD1, 0xD1, "n"},   {0xD2, 0xD6, "o"},
    {0xD8, 0xD8, "o"},   {0xD9, 0xDC, "u"},    {0xDD, 0xDD, "y"},   {0xDE, 0xDE, "th"},
    {0xDF, 0xDF, "ss"},  {0xE0, 0xE5, "a"},    {0xE6, 0xE6, "ae"},  {0xE7, 0xE7, "c"},
    {0xE8, 0xEB, "e"},   {0xEC, 0xEF, "i"},    {0xF0, 0xF0, "d"},   {0xF1, 0xF1, "n"},
    {0xF2, 0xF6, "o"},   {0xF8, 0xF8, "o"},    {0xF9, 0xFC, "u"},   {0xFD, 0xFD, "y"},
    {0xFE, 0xFE, "th"},  {0xFF, 0xFF, "y"},    {0x100, 0x105, "a"}, {0x106, 0x10D, "c"},
    {0x10E, 0x111, "d"}, {0x112, 0x11B, "e"},  {0x11C, 0x123, "g"}, {0x124, 0x127, "h"},
    {0x128, 0x131, "i"}, {0x132, 0x133, "ij"}, {0x134, 0x135, "j"}, {0x136, 0x138, "k"},
    {0x139, 0x142, "l"}, {0x143, 0x14B, "n"},  {0x14C, 0x151, "o"}, {0x152, 0x153, "oe"},
    {0x154, 0x159, "r"}, {0x15A, 0x161, "s"},  {0x162, 0x167, "t"}, {0x168, 0x173, "u"},
    {0x174, 0x175, "w"}, {0x176, 0x178, "y"},  {0x179, 0x17E, "z"}, {0x17F, 0x17F, "s"},
}};

char32_t lowercase(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    // Latin Extended-A pairs capitals and small letters; the pairs start on even code points
    // except between U+0139 and U+0148 and from U+0179 on.
    if (c >= 0x100 && c <= 0x17E && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149) {
        bool oddPairs = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        if ((c % 2 == 1) == oddPairs) return c + 1;
    }
    return c;
}

// keyOf(text, true): the letters as they sort first (no case, no diacritics); false: only
// without case, to tell the accented forms apart.
std::u32string keyOf(std::string_view text, bool baseLetters) {
    std::u32string key;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = utf8SequenceLength(text, i);
        if (n == 0) {
            key.push_back(0xDC00 + static_cast<unsigned char>(text[i])); // stray byte, kept apart
            ++i;
            continue;
        }
        char32_t c = lowercase(utf8CodePointAt(text, i, n));
        i += n;
        if (baseLetters) {
            auto fold = std::find_if(folds.begin(), folds.end(),
                                     [&](const Fold& f) { return c >= f.first && c <= f.last; });
            if (fold != folds.end()) {
                for (const char* b = fold->base; *b; ++b)
                    key.push_back(char32_t(*b));
                continue;
            }
        }
        key.push_back(c);
    }
    return key;
}

} // namespace

bool nameBefore(std::string_view a, std::string_view b) {
    std::u32string baseA = keyOf(a, true), baseB = keyOf(b, true);
    if (baseA != baseB) return baseA < baseB;
    return keyOf(a, false) < keyOf(b, false);
}

} // namespace tessiro
