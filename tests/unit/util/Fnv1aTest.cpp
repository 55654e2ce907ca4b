#include "util/Fnv1a.h"

#include <gtest/gtest.h>

using namespace tessiro;

TEST(Fnv1a, matchesThePublishedTestVectors) {
    EXPECT_EQ(fnv1a32(""), 0x811C9DC5u);
    EXPECT_EQ(fnv1a32("a"), 0xE40C292Cu);
    EXPECT_EQ(fnv1a32("foobar"), 0xBF9CF968u);
}

TEST(Fnv1a, hashesBytesAboveAsciiAsUnsigned) {
    // "ł" in UTF-8; a signed char would change the result.
    EXPECT_EQ(fnv1a32("\xC5\x82"), (((0x811C9DC5u ^ 0xC5u) * 0x01000193u) ^ 0x82u) * 0x01000193u);
}
