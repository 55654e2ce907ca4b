/*
 * Appends JSON text directly to out_ as the calls arrive. hasItems_ is a stack with one flag for
 * each open object or array, and separate() uses it to place commas before keys and values.
 * Callers must balance begin and end calls and give a key before each value in an object, as
 * nothing here checks that.
 */
#include "util/JsonWriter.h"

#include "util/Utf8.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tessiro {

// After key("a"), integer(1), key("b") the text is {"a":1,"b": because the value only clears
// afterKey_, while the second key finds the flag set and adds the comma.
void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasItems_.empty()) {
        if (hasItems_.back()) out_ += ',';
        hasItems_.back() = true;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out_ += '{';
    hasItems_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_ += '}';
    hasItems_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out_ += '[';
    hasItems_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_ += ']';
    hasItems_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    quoted(name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view s) {
    separate();
    quoted(s);
    return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t v) {
    separate();
    // The longest 64-bit value, -9223372036854775808, takes 20 characters.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, end);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool v) {
    separate();
    out_ += v ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::number(float v) {
    if (std::isnan(v) || v == 0) v = 0; // also turns -0 into 0
    // JSON has no infinity, so the largest finite float of the same sign stands in.
    if (std::isinf(v)) v = std::copysign(std::numeric_limits<float>::max(), v);
    separate();
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 0.1f gives 0.1.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, end);
    return *this;
}

void JsonWriter::quoted(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out_ += '"';
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8SequenceLength(s, i);
            if (n == 0) {
                // An invalid byte becomes U+FFFD, and skipping just that byte lets a valid
                // sequence right after it survive.
                out_ += "\xEF\xBF\xBD";
                ++i;
            } else {
                out_.append(s.substr(i, n));
                i += n;
            }
            continue;
        }
        // The two strings match by position: a backspace is at index 3, and so is its letter b.
        static constexpr std::string_view escaped = "\"\\/\b\f\n\r\t";
        static constexpr std::string_view letters = "\"\\/bfnrt";
        if (auto k = escaped.find(char(c)); k != std::string_view::npos) {
            out_ += '\\';
            out_ += letters[k];
        } else if (c < 0x20) {
            out_ += "\\u00";
            out_ += hex[c >> 4];
            out_ += hex[c & 0xF];
        } else {
            out_ += char(c);
        }
        ++i;
    }
    out_ += '"';
}

} // namespace tessiro
