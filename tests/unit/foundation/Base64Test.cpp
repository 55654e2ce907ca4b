/*
 * Checks base64 encoding and decoding against known pairs, by round trips of binary data, and with
 * malformed texts that the decoder must refuse by returning no value.
 */
#include "util/Base64.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessiro;

TEST(Base64, encodesWithTheStandardAlphabetAndPadding) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    // The last pair reaches the two non-alphanumeric digits: FB FF BF splits into the six-bit
    // values 62, 63, 62, 63, hence "+/+/".
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& c : cases) {
        const Bytes bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(base64Encode(bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), bytes) << c.text;
    }
}

TEST(Base64, everyByteValueSurvivesARoundTrip) {
    Bytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back(std::uint8_t(i));
    // Lengths run 0, 37, 74 and on to 222. As 37 leaves 1 when divided by 3, they pass through all
    // three padding cases.
    for (size_t n = 0; n <= all.size(); n += 37) {
        const Bytes part(all.begin(), all.begin() + n);
        EXPECT_EQ(base64Decode(base64Encode(part)), part);
    }
}

TEST(Base64, decodingRefusesAnythingButTheStrictForm) {
    const char* bad[] = {
        "Zg",       // no padding
        "Zg=",      // short padding
        "Zm9",      // wrong length
        "Zg==Zg==", // padding before the end
        "Z===",     // three padding characters
        "====",
        "Zm=v",   // padding in the middle of a group
        "Zm9v\n", // whitespace
        "Zm 9v",
        "Zm9-", // URL-safe alphabet
        "Zm9_",     "Zm\xC3\xA9",
    };
    for (const char* text : bad)
        EXPECT_FALSE(base64Decode(text)) << text;
}
