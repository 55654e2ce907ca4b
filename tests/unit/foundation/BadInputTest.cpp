// Whatever the bytes, the readers answer "unreadable" or a value; they never crash or hang.
// Meant to run under the ASan/UBSan build as well.
#include "backends/posix/JsonPreferences.h"
#include "setups/SetupFormat.h"
#include "util/AtomicFile.h"
#include "util/Base64.h"
#include "util/Diagnostics.h"
#include "util/PlistCodec.h"

#include "support/BinaryPlistBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <string>

using namespace tessiro;
using test::appendBigEndian;
using test::assembleBinaryPlist;
using test::containerObject;

namespace {

// The view borrows the bytes, so they must outlive it. A temporary works only within one full
// expression, as in readSetups(asText(mutate(...))).
std::string_view asText(const Bytes& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}
// A const char* argument becomes a view that ends at its first zero byte, so input with an
// embedded NUL has to come as a std::string with an explicit length.
Bytes asBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Whatever reads must also write and read back.
void readSetups(std::string_view text) {
    if (auto setup = decodeSetupFile(text)) {
        auto again = decodeSetupFile(encodeSetupFile(*setup));
        ASSERT_TRUE(again);
        ASSERT_EQ(again->slots.size(), setup->slots.size());
        EXPECT_EQ(again->name, setup->name);
        for (size_t i = 0; i < setup->slots.size(); ++i) {
            EXPECT_EQ(again->slots[i].config, setup->slots[i].config);
            EXPECT_EQ(again->slots[i].state.has_value(), setup->slots[i].state.has_value());
        }
    }
    // The same text also goes to the reader of bare slot lists. Here whole optionals are compared,
    // so a failed second read counts as a difference.
    if (auto configs = decodeSlotConfigs(text)) {
        EXPECT_EQ(decodeSlotConfigs(encodeSlotConfigs(*configs)), configs);
    }
}

void readPlist(const Bytes& bytes) {
    // An accepted value must be encodable, and what the encoder writes must decode again; the two
    // values themselves are not compared.
    if (auto value = decodePlist(bytes)) {
        auto again = encodeBinaryPlist(*value);
        ASSERT_TRUE(again);
        EXPECT_TRUE(decodePlist(*again));
    }
}

// Object i is an array whose one element is object i + 1, and the last object is the integer 1.
// Depth 2 thus gives [[1]] from three objects, nested purely by reference.
Bytes nestedArrays(std::size_t depth) {
    std::vector<Bytes> objects;
    for (std::size_t i = 0; i < depth; ++i)
        objects.push_back(containerObject(0xA, {i + 1}));
    objects.push_back(Bytes{0x10, 0x01});
    return assembleBinaryPlist(objects);
}

// Each array holds the next one twice: 64 objects that expand to 2^64 values.
Bytes sharedArrays() {
    // No array refers to itself or to an earlier one, so a check for cycles alone would not refuse
    // this input; the amount of expansion has to be what stops the reader.
    std::vector<Bytes> objects;
    for (std::uint64_t i = 0; i < 64; ++i)
        objects.push_back(containerObject(0xA, {i + 1, i + 1}));
    objects.push_back(Bytes{0x10, 0x01});
    return assembleBinaryPlist(objects);
}

Bytes dateObject(double seconds) {
    // 0x33 marks a date. The eight bytes after it are the double's bit pattern in big-endian
    // order, so a NaN can be written as well.
    Bytes object{0x33};
    appendBigEndian(object, std::bit_cast<std::uint64_t>(seconds), 8);
    return object;
}

// The small valid dictionary {"a": 1} with one trailer field replaced.
Bytes withTrailerField(std::size_t fieldOffset, std::uint64_t value, unsigned size) {
    // Object 0 is the dictionary, object 1 its key and object 2 its value, so 3 is the first root
    // index that does not exist.
    Bytes b = assembleBinaryPlist({containerObject(0xD, {1, 2}), Bytes{0x51, 'a'}, Bytes{0x10, 1}});
    Bytes field;
    appendBigEndian(field, value, size);
    // The trailer is the last 32 bytes: offset size at 6, reference size at 7, object count at 8,
    // root index at 16, offset table position at 24. fieldOffset plus size must not exceed 32, or
    // the copy runs past the end.
    std::copy(field.begin(), field.end(), b.end() - 32 + fieldOffset);
    return b;
}

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// Truncations, byte flips, insertions and cut-outs of a valid input.
class Mutator {
public:
    // mt19937 gives the same numbers for a given seed on any platform, so a failing round can be
    // repeated as long as the seed and the order of the pick calls stay as they are.
    explicit Mutator(std::uint32_t seed) : rng_(seed) {}

    Bytes operator()(Bytes b) {
        switch (pick(4)) {
        case 0:
            b.resize(pick(b.size() + 1));
            break;
        case 1:
            // Overwrites one to four bytes. Positions may repeat, and empty input has no byte to
            // hit.
            for (std::size_t n = 1 + pick(4); n > 0 && !b.empty(); --n) {
                b[pick(b.size())] = std::uint8_t(rng_());
            }
            break;
        case 2: {
            const std::size_t at = pick(b.size() + 1);
            const std::size_t from = pick(b.size() + 1);
            const std::size_t length = pick(std::min<std::size_t>(b.size() - from, 64) + 1);
            // Copied out first, because vector::insert must not be given a range from the vector
            // it changes. With 10 bytes and from at 7, length is 0 to 3.
            Bytes chunk(b.begin() + from, b.begin() + from + length);
            b.insert(b.begin() + at, chunk.begin(), chunk.end());
            break;
        }
        default: {
            const std::size_t from = pick(b.size() + 1);
            b.erase(b.begin() + from, b.begin() + from + pick(b.size() - from + 1));
        }
        }
        return b;
    }

private:
    // Gives 0 to n - 1; the test for 0 avoids a remainder by zero.
    std::size_t pick(std::size_t n) { return n == 0 ? 0 : rng_() % n; }
    std::mt19937 rng_;
};

constexpr int mutationRounds = 3000;

Bytes richPlist() {
    // The dereference needs the encoding to succeed. A marker byte can hold a length up to 14, so
    // the 30-byte blob brings in the form with a separate length integer.
    return *encodeBinaryPlist(PlistDictionary{
        {"text", "żółć"},
        {"numbers", PlistArray{std::int64_t{-5}, std::int64_t{1} << 40, 0.5, 2.0e100}},
        {"flags", PlistArray{true, false}},
        {"blob", Bytes(30, 0x5A)},
        {"when", PlistDate{12345.5}},
        {"nested", PlistDictionary{{"a", PlistArray{PlistDictionary{{"b", ""}}}}}},
    });
}

const char* xmlPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>a</key><array><integer>-1</integer><real>1.5</real>
<date>2024-01-02T03:04:05Z</date><data>AAH/</data><string>x &lt; y</string><true/></array>
<key>b</key><dict/></dict></plist>)";

std::string setupText() {
    SetupSlot a{{"61756D75-00000001-00000002", 1, -3.5f, false, INT32_MIN, {}, 0, true, {}, {}},
                PlistDictionary{{"uri", "urn:x"}, {"blob", Bytes(40, 0xFF)}}};
    SetupSlot b{{"Orlo.EXT.IN", 0, 0.1f, true, {}, "system", 2, false, 99, {}}, {}};
    return encodeSetupFile({"Próba", {a, b, a}});
}

} // namespace

TEST(BadInput, nastyPropertyListsAreUnreadable) {
    // The overlong string claims 0xFFFFFFFFFFFFFFF0 bytes: added to its start position, 18, that
    // wraps round to 2 in 64 bits, so a bounds check written as a sum would let it pass. The
    // overlong array claims 0x7F000000 elements in a tiny file.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"header only", asBytes("bplist00")},
        {"unknown version", asBytes("bplist17" + std::string(40, '\0'))},
        {"an array holding itself", assembleBinaryPlist({containerObject(0xA, {0})})},
        {"100000 nested arrays", nestedArrays(100000)},
        {"513 nested arrays", nestedArrays(513)},
        {"2^64 shared values", sharedArrays()},
        {"offset size 0", withTrailerField(6, 0, 1)},
        {"offset size 9", withTrailerField(6, 9, 1)},
        {"reference size 0", withTrailerField(7, 0, 1)},
        {"2^63 objects", withTrailerField(8, std::uint64_t{1} << 63, 8)},
        {"no objects", withTrailerField(8, 0, 8)},
        {"root beyond the objects", withTrailerField(16, 3, 8)},
        {"offset table beyond the end", withTrailerField(24, ~std::uint64_t{0}, 8)},
        {"offset table inside the header", withTrailerField(24, 2, 8)},
        {"offset into the trailer",
         [] {
             Bytes b = assembleBinaryPlist({Bytes{0x10, 1}});
             // The byte before the trailer ends the offset table, which here holds the only
             // object's offset; size - 10 lies inside the 32-byte trailer.
             b[b.size() - 33] = std::uint8_t(b.size() - 10);
             return b;
         }()},
        {"string longer than the file",
         assembleBinaryPlist({Bytes{0x5F, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}})},
        {"array longer than the file", assembleBinaryPlist({Bytes{0xAF, 0x12, 0x7F, 0, 0, 0}})},
        {"reference to a missing object", assembleBinaryPlist({containerObject(0xA, {7})})},
        {"integer key", assembleBinaryPlist({containerObject(0xD, {1, 1}), Bytes{0x10, 1}})},
        {"128-bit integer",
         [] {
             // The low four bits of an integer marker give the size as a power of two: 0x14 means
             // 2^4 = 16 bytes.
             Bytes object{0x14};
             object.insert(object.end(), 16, 0x01);
             return assembleBinaryPlist({object});
         }()},
        {"3-byte integer", assembleBinaryPlist({Bytes{0x1F, 0x01, 0x02}})},
        {"null", assembleBinaryPlist({Bytes{0x00}})},
        {"fill", assembleBinaryPlist({Bytes{0x0F}})},
        {"set", assembleBinaryPlist({Bytes{0xC1, 0, 0, 0, 0}})},
        {"UID", assembleBinaryPlist({Bytes{0x80, 0x01}})},
        {"date beyond 32-bit seconds", assembleBinaryPlist({dateObject(1e12)})},
        {"date not a number", assembleBinaryPlist({dateObject(std::nan(""))})},
        {"NUL in a string", assembleBinaryPlist({Bytes{0x53, 'a', 0, 'b'}})},
        {"not UTF-8", assembleBinaryPlist({Bytes{0x52, 0xC3, 0x28}})},
        {"UTF-16 NUL", assembleBinaryPlist({Bytes{0x61, 0x00, 0x00}})},
        {"XML: a million open arrays", asBytes("<plist>" + repeat("<array>", 1000000))},
        {"XML: 100000 nested arrays",
         asBytes("<plist>" + repeat("<array>", 100000) + repeat("</array>", 100000) + "</plist>")},
        {"XML: 20000 dictionaries in a row",
         asBytes("<plist><array>" + repeat("<dict/>", 20000) + "</array></plist>")},
        {"XML: cut short", asBytes("<plist><dict><key>a</key><string>x")},
        {"XML: bad entity", asBytes("<plist><string>&#xFFFFFFFF;</string></plist>")},
        {"XML: NUL in a string", asBytes(std::string("<plist><string>a\0b</string></plist>", 35))},
        {"XML: not UTF-8", asBytes("<plist><string>\xFF\xFE</string></plist>")},
        {"XML: unknown tag", asBytes("<plist><blob/></plist>")},
        {"XML: comment never closed", asBytes("<plist><!-- <array>")},
        {"text", asBytes("just some words here")},
    };
    for (const auto& [what, bytes] : cases) {
        EXPECT_FALSE(decodePlist(bytes)) << what;
        EXPECT_FALSE(decodePlistDictionary(bytes)) << what;
    }
    // Up to the nesting limit the same shapes read.
    EXPECT_TRUE(decodePlist(nestedArrays(512)));
}

TEST(BadInput, nastyJsonIsUnreadable) {
    // The base64 text is well formed; it is the property list inside that expands too far. The
    // file around it can therefore still be read.
    const std::string state = base64Encode(sharedArrays());
    // Texts starting with an object aim at the setup reader, those with an array of slots at the
    // slot list reader, yet both must refuse them all. The channel -0.5 would turn into 0 in a
    // plain conversion to int, so its refusal shows that fractions are noticed.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"null", "null"},
        {"number", "12"},
        {"300000 open arrays", repeat("[", 300000)},
        {"100000 nested arrays", repeat("[", 100000) + repeat("]", 100000)},
        {"100000 nested objects", repeat("{\"a\":", 100000) + "1" + repeat("}", 100000)},
        {"lone surrogate", R"({"name":"\ud800","slots":[]})"},
        {"not UTF-8", "{\"name\":\"\xC0\x80\",\"slots\":[]}"},
        {"NUL byte", std::string("{\"name\":\"a\0\",\"slots\":[]}", 22)},
        {"huge number", R"([{"pluginID":"","channel":1e999999,"gainDb":0,"muted":false}])"},
        {"huge integer",
         R"([{"pluginID":"","channel":123456789012345678901234567890,"gainDb":0,"muted":false}])"},
        {"fractional channel", R"([{"pluginID":"","channel":-0.5,"gainDb":0,"muted":false}])"},
        {"comments", "/* x */ []"},
        {"trailing garbage", "[] x"},
    };
    for (const auto& [what, text] : cases) {
        EXPECT_FALSE(decodeSetupFile(text)) << what;
        EXPECT_FALSE(decodeSlotConfigs(text)) << what;
    }
    // A hostile state inside an otherwise good file leaves only that slot without state.
    auto setup = decodeSetupFile(
        R"({"name":"N","slots":[{"config":{"pluginID":"","channel":1,"gainDb":0,"muted":false},)"
        R"("state":")" +
        state + "\"}]}");
    ASSERT_TRUE(setup);
    EXPECT_FALSE(setup->slots[0].state);
}

TEST(BadInput, mutatedSetupFilesNeverCrashTheReaders) {
    const std::vector<Bytes> seeds = {
        asBytes(setupText()),
        asBytes(encodeSlotConfigs(
            {SlotConfig{"A", 3, -1.5f, true, 5, "dev", 1, false, -7, {}}, SlotConfig{}})),
    };
    Mutator mutate(20261230);
    for (int round = 0; round < mutationRounds; ++round) {
        readSetups(asText(mutate(seeds[round % seeds.size()])));
        // An ASSERT inside readSetups leaves only that helper, so the loop has to look for a fatal
        // failure itself in order to stop.
        if (HasFatalFailure()) return;
    }
}

TEST(BadInput, mutatedPropertyListsNeverCrashTheReader) {
    const std::vector<Bytes> seeds = {
        richPlist(),
        *readWholeFile(TESSIRO_FIXTURES "/plist/mixed.plist"),
        asBytes(xmlPlist),
    };
    Mutator mutate(42);
    for (int round = 0; round < mutationRounds; ++round) {
        readPlist(mutate(seeds[round % seeds.size()]));
        if (HasFatalFailure()) return;
    }
}

TEST(BadInput, mutatedPreferenceFilesNeverCrashTheLoader) {
    test::TempFolder folder;
    const auto file = folder / "preferences.json";
    Bytes seed;
    {
        JsonPreferences prefs(file);
        prefs.setBool("flag", true);
        prefs.setInt("n", -3);
        prefs.setDouble("x", 0.25);
        prefs.setString("s", "żółć");
        prefs.setData("slots", asBytes(setupText()));
        // Without a main loop the store writes on each change, so the file is complete although
        // prefs is still alive.
        seed = *readWholeFile(file);
    }
    // Swallows the loader's reports about damaged files, which could otherwise come in any of the
    // 500 rounds.
    setDiagnosticSinkForTesting([](std::string_view) {});
    Mutator mutate(7);
    for (int round = 0; round < 500; ++round) {
        // A refused file is kept under another name, so the folder is emptied to stop such files
        // piling up from round to round.
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
        ASSERT_TRUE(writeFileAtomically(file, mutate(seed)));
        JsonPreferences prefs(file);
        prefs.setInt("after", round); // the store stays usable either way
        // A second store reads the file, which shows that the change reached the disk whether the
        // first store kept old values or started empty.
        EXPECT_EQ(JsonPreferences(file).integer("after"), round);
    }
    setDiagnosticSinkForTesting({});
}
