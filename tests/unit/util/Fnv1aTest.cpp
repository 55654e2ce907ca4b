#include "util/Fnv1a.h"

#include <gtest/gtest.h>

using namespace tessiro;

TEST(Fnv1a, hashesMatchThePublishedTestVectors) {
    EXPECT_EQ(fnv1a32(""), 0x811C9DC5u);
    EXPECT_EQ(fnv1a32("a"), 0xE40C292Cu);
    EXPECT_EQ(fnv1a32("foobar"), 0xBF9CF968u);
    // Bytes above 0x7F count as unsigned, so UTF-8 names hash the same everywhere.
    EXPECT_EQ(fnv1a32("\xC5\x81"), (((0x811C9DC5u ^ 0xC5u) * 16777619u) ^ 0x81u) * 16777619u);
}

TEST(Fnv1a, identifiersAreThreeZeroPaddedUppercaseHexFields) {
    EXPECT_EQ(componentIdentifier(0x61756D75, 0x41424344, 0x4D616E75),
              "61756D75-41424344-4D616E75");
    EXPECT_EQ(componentIdentifier(0x61756D75, 0xFFFFFFFF, 0x0000000A),
              "61756D75-FFFFFFFF-0000000A");
}
