/*
 * Walks UTF-8 text one sequence at a time: validation, trimming and prefixing all advance by the
 * length that the sequence check returns. A length of 0 ends validation, while the other two step
 * over that single byte as a character. Decoding repeats no checks, so it needs a length measured
 * beforehand.
 */
#include "util/Utf8.h"

namespace tessiro {

std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Narrowing the second byte shuts out overlong forms after E0 and F0, surrogates after ED
        // and values beyond Unicode after F4: ED A0 80 would be U+D800.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the later bytes are read, as they may lie past the end.
    if (text.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

char32_t utf8CodePointAt(std::string_view text, std::size_t at, std::size_t length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (length == 1) return byte(0);
    // The mask keeps the lead byte's payload: for E2 82 AC, 0x7F >> 3 is 0x0F, which leaves 2, and
    // six bits from each later byte give U+20AC.
    char32_t value = byte(0) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        value = (value << 6) | (byte(i) & 0x3F);
    return value;
}

namespace {

bool isUnicodeSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

std::string_view trimmedUnicodeSpace(std::string_view text) {
    // The first and the end of the last character that is not a space; malformed bytes count
    // as text.
    std::size_t first = text.size(), end = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = utf8SequenceLength(text, i);
        bool space = n > 0 && isUnicodeSpace(utf8CodePointAt(text, i, n));
        if (n == 0) n = 1;
        if (!space) {
            if (first == text.size()) first = i;
            end = i + n;
        }
        i += n;
    }
    // Text of nothing but spaces leaves first at the size and end at 0, which gives an empty view.
    return first < end ? text.substr(first, end - first) : std::string_view();
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = utf8SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string_view utf8Prefix(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t chars = 0; chars < count && at < text.size(); ++chars) {
        std::size_t n = utf8SequenceLength(text, at);
        at += n == 0 ? 1 : n;
    }
    return text.substr(0, at);
}

} // namespace tessiro
