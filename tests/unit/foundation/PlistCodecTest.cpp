/*
 * Checks encodeBinaryPlist, decodePlist and decodePlistDictionary against each other and against
 * Python's plistlib. One fixture value serves both directions: a stored file must decode to it,
 * and its encoded form must pass the Python script's check. The remaining tests cover round trips,
 * values the encoder has to refuse, XML input and binary input assembled by hand. On both the
 * encoding and the decoding side a failure shows as an empty result.
 */
#include "util/PlistCodec.h"

#include "support/BinaryPlistBuilder.h"
#include "support/TempFolder.h"
#include "util/AtomicFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace tessiro;

namespace {

// What tests/fixtures/plist/plist_fixture.py wrote with Python's plistlib.
PlistValue fixtureValue() {
    // This has to equal the content of mixed.plist, and the script's --check runs on its encoded
    // form, so a change here must be matched on the fixture side. The layers entry covers empty
    // containers, deeper nesting and arrays whose elements differ in kind.
    return PlistDictionary{
        {"name", "Fortepian — żółć ♪ 🎹"},
        {"count", 42},
        {"negative", -7},
        {"big", std::int64_t{1099511627779}}, // 2^40 + 3
        {"smallest", std::numeric_limits<std::int64_t>::min()},
        {"largest", std::numeric_limits<std::int64_t>::max()},
        {"ratio", 0.1},
        {"half", 2.5},
        {"on", true},
        {"off", false},
        {"blob", Bytes{0, 1, 2, 0x7F, 0x80, 0xFE, 0xFF}},
        {"empty blob", Bytes{}},
        {"when", PlistDate{736672089.0}}, // 2024-05-06 07:08:09 UTC
        {"layers",
         PlistArray{
             PlistDictionary{{"level", -3.5}, {"tags", PlistArray{"a", "ß", ""}}},
             PlistArray{},
             PlistDictionary{},
             PlistArray{1, PlistArray{2, PlistArray{3, "deep"}}},
         }},
    };
}

const std::string fixtureScript = TESSIRO_FIXTURES "/plist/plist_fixture.py";

Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Wraps the integer 1 in the given number of arrays: nested(0) is 1 itself and nested(2) is [[1]].
PlistValue nested(int depth) {
    PlistValue v = 1;
    for (int i = 0; i < depth; ++i)
        v = PlistArray{std::move(v)};
    return v;
}

} // namespace

TEST(PlistCodec, aBinaryPropertyListFromAnotherWriterReadsExactly) {
    auto bytes = readWholeFile(TESSIRO_FIXTURES "/plist/mixed.plist");
    ASSERT_TRUE(bytes);
    auto value = decodePlist(*bytes);
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, fixtureValue());
}

TEST(PlistCodec, whatWeWriteIsReadByAnotherReader) {
    // The shell returns a nonzero status both when python3 is absent and when the import fails.
    // Either way the test is skipped, so a machine without Python doesn't report a codec failure.
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 with plistlib is not available";
    }
    auto bytes = encodeBinaryPlist(fixtureValue());
    ASSERT_TRUE(bytes);
    // The size is tested first because begin() + 8 would run past the end of a shorter result.
    ASSERT_TRUE(bytes->size() > 8 && std::string(bytes->begin(), bytes->begin() + 8) == "bplist00");
    test::TempFolder folder;
    const auto file = folder / "ours.plist";
    ASSERT_TRUE(writeFileAtomically(file, *bytes));
    // The file name travels in the environment, so the command line stays fixed.
    setenv("TESSIRO_PLIST_TO_CHECK", file.c_str(), 1);
    const int status = std::system(("python3 '" + fixtureScript + "' --check").c_str());
    unsetenv("TESSIRO_PLIST_TO_CHECK");
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED comes first. A script
    // ended by a signal thus counts as a failure too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(PlistCodec, everyKindOfValueSurvivesARoundTrip) {
    // Several entries sit past a width boundary: 4294967296 is 2^32, one more than 32 unsigned
    // bits hold, and 70000 bytes need a length above the 16-bit maximum of 65535. The depth of 500
    // must pass, while the next test has 513 refused.
    const PlistValue values[] = {
        fixtureValue(),
        PlistDictionary{},
        PlistArray{},
        "",
        std::int64_t{-1},
        std::int64_t{4294967296},
        -0.0,
        1e300,
        PlistDate{-86400.0}, // before 2001
        PlistDate{-86400.25},
        PlistDate{0.5},
        Bytes(70000, 0xAB),
        nested(500),
    };
    // The index is printed on failure because the values carry no names; 11, for instance, is the
    // block of 70000 bytes.
    for (size_t i = 0; i < std::size(values); ++i) {
        auto bytes = encodeBinaryPlist(values[i]);
        ASSERT_TRUE(bytes) << i;
        auto back = decodePlist(*bytes);
        ASSERT_TRUE(back) << i;
        EXPECT_EQ(*back, values[i]) << i;
    }
}

TEST(PlistCodec, valuesWeCannotWriteFaithfullyAreRefused) {
    // The string with a NUL is built with an explicit length of 3, since the plain constructor
    // would stop after "a". The date 3e9 is finite but lies above 2147483647, the largest signed
    // 32-bit number of seconds.
    const PlistValue values[] = {
        PlistDictionary{{"k", std::string("a\0b", 3)}},     // libplist strings end at NUL
        PlistDictionary{{std::string("\xFF"), 1}},          // key not UTF-8
        PlistArray{std::string("\xE2\x82")},                // cut-off sequence
        PlistDate{std::numeric_limits<double>::infinity()}, // dates are 32-bit seconds
        PlistDate{3e9},
        nested(513),
    };
    for (const auto& v : values)
        EXPECT_FALSE(encodeBinaryPlist(v));
}

TEST(PlistCodec, anXmlPropertyListReads) {
    // The data text AAH/ stands for the sextets 0, 0, 7 and 63, which join into the bytes 0, 1 and
    // 0xFF expected below. The entity &amp; has to come back as a plain ampersand.
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>n</key><integer>-12</integer>
  <key>s</key><string>a &amp; ż</string>
  <key>list</key><array><true/><real>0.5</real><data>AAH/</data></array>
</dict>
</plist>)";
    auto value = decodePlist(text(xml));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, (PlistValue(PlistDictionary{
                          {"n", -12},
                          {"s", "a & ż"},
                          {"list", PlistArray{true, 0.5, Bytes{0, 1, 0xFF}}},
                      })));
}

TEST(PlistCodec, onlyADictionaryWithStringKeysIsADictionary) {
    EXPECT_EQ(decodePlistDictionary(*encodeBinaryPlist(PlistDictionary{{"a", 1}})),
              (PlistDictionary{{"a", 1}}));
    // An array and a string are valid property lists that decodePlist accepts; this stricter
    // function must still return nothing for them.
    EXPECT_FALSE(decodePlistDictionary(*encodeBinaryPlist(PlistArray{1})));
    EXPECT_FALSE(decodePlistDictionary(*encodeBinaryPlist("text")));
    EXPECT_FALSE(decodePlistDictionary(text("not a property list")));
}

TEST(PlistCodec, aUidMakesTheWholeValueUnreadable) {
    using test::containerObject;
    // Object 0 is a dictionary that refers to object 1 as its key and object 2 as its value. Both
    // lists are alike except for the first byte of object 2: 0x10 marks a one-byte integer, 0x80 a
    // UID.
    const Bytes good = test::assembleBinaryPlist(
        {containerObject(0xD, {1, 2}), Bytes{0x51, 'x'}, Bytes{0x10, 0x01}});
    const Bytes uid = test::assembleBinaryPlist(
        {containerObject(0xD, {1, 2}), Bytes{0x51, 'x'}, Bytes{0x80, 0x01}});
    EXPECT_EQ(decodePlist(good), (PlistValue(PlistDictionary{{"x", 1}})));
    // One UID inside the dictionary spoils the whole result; the entry is not dropped or turned
    // into a number.
    EXPECT_FALSE(decodePlist(uid));
}

TEST(PlistCodec, xmlDatesObeyTheLimitsOfBinaryOnes) {
    auto xmlDate = [](const std::string& date) {
        return text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                    "<dict><key>when</key><date>" +
                    date + "</date></dict></plist>");
    };
    struct Readable {
        const char* date;
        double seconds; // since 2001-01-01 UTC
    };
    // The 1932 and 2069 dates are the ends of the signed 32-bit range, -2147483648 and 2147483647
    // seconds from the start of 2001. The February date needs 2024 to be treated as a leap year.
    const Readable readable[] = {
        {"2024-05-06T07:08:09Z", 736672089.0},  {"2001-01-01T00:00:00Z", 0.0},
        {"2024-02-29T23:59:59Z", 730943999.0},  {"1932-12-13T20:45:52Z", -2147483648.0},
        {"2069-01-19T03:14:07Z", 2147483647.0},
    };
    for (const auto& c : readable) {
        auto value = decodePlistDictionary(xmlDate(c.date));
        ASSERT_TRUE(value) << c.date;
        EXPECT_EQ(value->at("when"), PlistValue(PlistDate{c.seconds})) << c.date;
    }
    // The list mixes impossible calendar fields, dates out of range and text of the wrong shape.
    // 2069-01-19T03:14:08Z and 1932-12-13T20:45:51Z are each one second beyond a date accepted
    // above, so they pin the limits exactly.
    const char* refused[] = {
        "2024-13-01T00:00:00Z",
        "2024-00-10T00:00:00Z",
        "2023-02-29T00:00:00Z",
        "2024-04-31T00:00:00Z",
        "2024-01-01T24:00:00Z",
        "2024-01-01T00:60:00Z",
        "2024-01-01T00:00:61Z",
        "9999-01-01T00:00:00Z",
        "1900-01-01T00:00:00Z",
        "2069-01-19T03:14:08Z",
        "1932-12-13T20:45:51Z",
        "-2024-01-01T00:00:00Z",
        "2024-1-01T00:00:00Z",
        "yesterday",
        "",
    };
    for (const char* date : refused)
        EXPECT_FALSE(decodePlist(xmlDate(date))) << date;
}
