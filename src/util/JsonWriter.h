#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessiro {

// Compact JSON text, members in the order they are written: no whitespace, "/" escaped as
// "\/", non-ASCII UTF-8 passed through (a malformed sequence becomes U+FFFD, so the text
// always parses).
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    JsonWriter& string(std::string_view s);
    JsonWriter& integer(std::int64_t v);
    JsonWriter& boolean(bool v);
    // The shortest text that reads back as the same float. JSON has no -0, NaN or infinity:
    // both zeros are written 0, NaN 0, infinities the largest finite float of their sign.
    JsonWriter& number(float v);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void separate();
    void quoted(std::string_view s);

    std::string out_;
    std::vector<bool> hasItems_; // one entry per open object or array
    bool afterKey_ = false;
};

} // namespace tessiro
