/*
 * Checks which JSON texts decodeSetupFile and decodeSlotConfigs accept and which they refuse.
 * Small helpers assemble a file from slots and a slot from its config members, so that a case can
 * alter a single detail. Layout, member order, unknown members and null optionals do no harm, but
 * a missing or mistyped required member rejects the entire text. A state has a middle course: bad
 * base64 rejects the file, while sound base64 without a dictionary inside merely leaves the slot
 * without a state.
 */
#include "setups/SetupFormat.h"

#include "platform/SharedTypes.h"
#include "util/Base64.h"
#include "util/PlistCodec.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessiro;

namespace {

// The extra text lands after the config's closing brace, so it must bring its own leading comma:
// an extra of ,"state":5 gives {"config":{...},"state":5}.
std::string slot(const std::string& config, const std::string& extra = "") {
    return R"({"config":{)" + config + "}" + extra + "}";
}

// Holds the four required members without braces, so that a case can append further members to the
// same object.
const std::string plainConfig = R"("pluginID":"P","channel":1,"gainDb":0,"muted":false)";

std::string file(const std::string& slots) {
    return R"({"name":"N","slots":[)" + slots + "]}";
}

// Starts with a comma to fit slot's extra argument. The value must be one that encodeBinaryPlist
// accepts, since its result is dereferenced unchecked. A "/" in the base64 text stays unescaped,
// which JSON allows.
std::string stateMember(const PlistValue& value) {
    return R"(,"state":")" + base64Encode(*encodeBinaryPlist(value)) + "\"";
}

} // namespace

TEST(SetupReading, aHandWrittenFileReadsWhateverItsLayout) {
    // Unescaped slashes, members in another order, whitespace and line breaks, null optionals.
    const std::string state = base64Encode(*encodeBinaryPlist(PlistDictionary{{"k", "a/b"}}));
    const std::string json = "{\n  \"slots\" : [ { \"state\" : \"" + state + "\" ,\n" +
                             R"(  "config" : { "muted" : true, "extStereo" : null,
                                   "sourceUID" : -2147483648, "gainDb" : -6,
                                   "channel" : 10, "pluginID" : "A/B", "midiOutUID": null } } ],
                                 "name" : "Próba / 1" }
                                 )";
    auto setup = decodeSetupFile(json);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->name, "Próba / 1");
    ASSERT_EQ(setup->slots.size(), 1u);
    const SlotConfig& c = setup->slots[0].config;
    EXPECT_EQ(c.pluginID, "A/B");
    EXPECT_EQ(c.channel, 10);
    EXPECT_EQ(c.gainDb, -6.0f); // an integer is a number too
    EXPECT_TRUE(c.muted);
    EXPECT_EQ(c.sourceUID, keyboardSourceUID);
    // These three are empty for two different reasons: extStereo and midiOutUID are null in the
    // text, while extFirst isn't there at all. Both must read the same way.
    EXPECT_FALSE(c.extStereo);
    EXPECT_FALSE(c.midiOutUID);
    EXPECT_FALSE(c.extFirst);
    EXPECT_EQ(setup->slots[0].state, (PlistDictionary{{"k", "a/b"}}));
}

TEST(SetupReading, filesWithFewSlotsOrUnknownMembersRead) {
    struct Case {
        const char* what;
        std::string json;
        size_t slots;
    };
    // The limits are about value, not spelling: 2.0 is a whole number and passes as a channel,
    // though 1.5 is refused in the next test. The IDs here are the two ends of the signed 32-bit
    // range, and the next test goes one beyond each.
    const Case cases[] = {
        {"three slots", file(slot(plainConfig) + "," + slot(plainConfig) + "," + slot(plainConfig)),
         3},
        {"no slots", file(""), 0},
        {"unknown members everywhere",
         R"({"name":"N","version":3,"slots":[{"config":{)" + plainConfig +
             R"(,"colour":"red"},"note":[1]}]})",
         1},
        {"a channel written as 2.0",
         file(slot(R"("pluginID":"P","channel":2.0,"gainDb":0,"muted":false)")), 1},
        {"signed 32-bit limits",
         file(slot(plainConfig + R"(,"sourceUID":2147483647,"midiOutUID":-2147483648)")), 1},
    };
    for (const auto& c : cases) {
        auto setup = decodeSetupFile(c.json);
        ASSERT_TRUE(setup) << c.what;
        EXPECT_EQ(setup->slots.size(), c.slots) << c.what;
    }
}

TEST(SetupReading, anyOfTheseFlawsMakesTheWholeFileUnreadable) {
    struct Case {
        const char* what;
        std::string json;
    };
    // Each text has one flaw. In the first case a sound slot precedes the flawed one, so keeping
    // the good part would fail the test. A null is refused for muted because that member is
    // required. The gain 1e39 is above the largest float, about 3.4e38, so there is no float to
    // clamp. Base64 comes in groups of four characters, which "YWJ" lacks, and "YW=j" has its
    // padding in the middle.
    const Case cases[] = {
        {"muted missing in one slot",
         file(slot(plainConfig) + "," + slot(R"("pluginID":"P","channel":1,"gainDb":0)"))},
        {"muted null", file(slot(R"("pluginID":"P","channel":1,"gainDb":0,"muted":null)"))},
        {"pluginID missing", file(slot(R"("channel":1,"gainDb":0,"muted":false)"))},
        {"channel 1.5", file(slot(R"("pluginID":"P","channel":1.5,"gainDb":0,"muted":false)"))},
        {"channel as text", file(slot(R"("pluginID":"P","channel":"1","gainDb":0,"muted":false)"))},
        {"gainDb as text", file(slot(R"("pluginID":"P","channel":1,"gainDb":"0","muted":false)"))},
        {"gainDb beyond float",
         file(slot(R"("pluginID":"P","channel":1,"gainDb":1e39,"muted":false)"))},
        {"muted as 0", file(slot(R"("pluginID":"P","channel":1,"gainDb":0,"muted":0)"))},
        {"sourceUID above 32 bits", file(slot(plainConfig + R"(,"sourceUID":2147483648)"))},
        {"midiOutUID below 32 bits", file(slot(plainConfig + R"(,"midiOutUID":-2147483649)"))},
        {"extStereo mistyped", file(slot(plainConfig + R"(,"extStereo":"yes")"))},
        {"state not base64", file(slot(plainConfig, R"(,"state":"YWJj*A==")"))},
        {"state with bad padding", file(slot(plainConfig, R"(,"state":"YW=j")"))},
        {"state of wrong length", file(slot(plainConfig, R"(,"state":"YWJ")"))},
        {"state as number", file(slot(plainConfig, R"(,"state":5)"))},
        {"config missing", file(R"({"state":"AAAA"})")},
        {"name missing", R"({"slots":[]})"},
        {"name not text", R"({"name":1,"slots":[]})"},
        {"slots not an array", R"({"name":"N","slots":{}})"},
        {"top level an array", "[]"},
        {"not JSON", "{\"name\":\"N\",\"slots\":[]"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(decodeSetupFile(c.json)) << c.what;
}

TEST(SetupReading, aStateThatIsNoDictionaryLeavesTheSlotWithoutStateAndTheFileReadable) {
    struct Case {
        const char* what;
        std::string stateMember;
    };
    // In the first three cases the base64 itself is sound, and what it holds is at fault: an
    // array, a string, or three bytes that form no property list.
    const Case cases[] = {
        {"a property list whose top level is an array", stateMember(PlistArray{1, "two"})},
        {"a property list whose top level is a string", stateMember("just text")},
        {"bytes that are no property list", R"(,"state":")" + base64Encode(Bytes{1, 2, 3}) + "\""},
        {"an empty text", R"(,"state":"")"},
    };
    for (const auto& c : cases) {
        // The second slot carries a good state, which shows that the loss stays within the first
        // slot.
        auto setup =
            decodeSetupFile(file(slot(plainConfig, c.stateMember) + "," +
                                 slot(plainConfig, stateMember(PlistDictionary{{"a", 1}}))));
        ASSERT_TRUE(setup) << c.what;
        EXPECT_FALSE(setup->slots[0].state) << c.what;
        EXPECT_EQ(setup->slots[1].state, (PlistDictionary{{"a", 1}})) << c.what;
    }
}

TEST(SetupReading, theSlotsPreferenceReadsOnlyAsAWholeArray) {
    // The two optional members are given in the second element alone, so a value carried over
    // between elements would show up in the checks below.
    auto configs = decodeSlotConfigs("[{" + plainConfig + "},{" + plainConfig +
                                     R"(,"extFirst":3,"sourceUID":-5}])");
    ASSERT_TRUE(configs);
    ASSERT_EQ(configs->size(), 2u);
    EXPECT_FALSE((*configs)[0].extFirst);
    EXPECT_EQ((*configs)[1].extFirst, 3);
    EXPECT_EQ((*configs)[1].sourceUID, -5);

    // A single config outside an array is refused. So is an array with one incomplete or
    // non-object element after a good one; the good one isn't returned on its own.
    EXPECT_FALSE(decodeSlotConfigs("{" + plainConfig + "}"));
    EXPECT_FALSE(decodeSlotConfigs("[{" + plainConfig + "},{\"pluginID\":\"P\"}]"));
    EXPECT_FALSE(decodeSlotConfigs("[{" + plainConfig + "},1]"));
    EXPECT_FALSE(decodeSlotConfigs(""));
}
