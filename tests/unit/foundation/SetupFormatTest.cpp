/*
 * Pins the exact JSON text that encodeSetupFile and encodeSlotConfigs produce, and checks that
 * decoding gives back an equal value where the format can hold it. A golden setup covers the whole
 * file form; smaller cases cover optional members, states that can't be serialised, string escapes
 * and number formatting. Because whole texts are compared, member order, escaping and omitted
 * members are all part of what is tested.
 */
#include "setups/SetupFormat.h"

#include "platform/SharedTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessiro;

namespace {

// The configs are filled by position: after muted come sourceUID, extDeviceUID, extFirst,
// extStereo and midiOutUID. A field inserted among them would shift the values that follow. The
// three slots cover a state, external input members and an empty plugin ID.
SetupFile goldenSetup() {
    SetupSlot keyboard;
    keyboard.config = {
        "61756D75-1A2B3C4D-5E6F7A8B", 1, -3.5f, false, keyboardSourceUID, {}, 0, true, {}, {}};
    // Six 0xFF bytes put "/" into the base64 text.
    keyboard.state = PlistDictionary{{"uri", "urn:tessiro:sine"}, {"blob", Bytes(6, 0xFF)}};
    SetupSlot ext;
    ext.config = {std::string(extInPluginID), 0, 0.1f, true, {}, "system", 2, false, 123456789, {}};
    SetupSlot empty;
    empty.config = {"", 3, 0.0f, false, {}, {}, 0, true, {}, {}};
    return {"Wieczór \"A/B\"", {keyboard, ext, empty}};
}

} // namespace

TEST(SetupFormat, aSetupEncodesToTheExactBytesOfASetupFile) {
    // Each "/" appears as "\/", in the name as well as in the base64 state. Optional members
    // without a value are missing instead of null, and the two slots without a state have no state
    // member.
    const std::string expected =
        R"({"name":"Wieczór \"A\/B\"","slots":[)"
        R"({"config":{"pluginID":"61756D75-1A2B3C4D-5E6F7A8B","channel":1,"gainDb":-3.5,)"
        R"("muted":false,"sourceUID":-2147483648,"extFirst":0,"extStereo":true},)"
        R"("state":"YnBsaXN0MDDSAQMCBFRibG9iRv\/\/\/\/\/\/\/1N1cmlfEBB1cm46dGVzc2lybzpzaW5lCA0SGR0)"
        R"(AAAAAAAABAQAAAAAAAAAFAAAAAAAAAAAAAAAAAAAAMA=="},)"
        R"({"config":{"pluginID":"Orlo.EXT.IN","channel":0,"gainDb":0.1,"muted":true,)"
        R"("extDeviceUID":"system","extFirst":2,"extStereo":false,"midiOutUID":123456789}},)"
        R"({"config":{"pluginID":"","channel":3,"gainDb":0,"muted":false,"extFirst":0,)"
        R"("extStereo":true}}]})";
    EXPECT_EQ(encodeSetupFile(goldenSetup()), expected);
}

TEST(SetupFormat, anEncodedSetupReadsBackEqual) {
    const SetupFile setup = goldenSetup();
    auto back = decodeSetupFile(encodeSetupFile(setup));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, setup);
}

TEST(SetupFormat, runningInItsOwnProcessIsAnExtraMemberWrittenOnlyWhenChosen) {
    SetupSlot slot;
    slot.config = {"61756D75-1A2B3C4D-5E6F7A8B", 2, 0.0f, false, {}, {}, {}, {}, {}, {}};
    slot.config.ownProcess = true;
    const SetupFile setup{"A", {slot}};
    const std::string text = encodeSetupFile(setup);
    // Searching for the text up to the closing brace also shows that ownProcess directly follows
    // muted when the members between them are absent.
    EXPECT_NE(text.find(R"("muted":false,"ownProcess":true})"), std::string::npos) << text;
    auto back = decodeSetupFile(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, setup);

    // An explicit false is written like no value at all, so the member appears in the text just
    // for true.
    slot.config.ownProcess = false;
    EXPECT_EQ(encodeSetupFile({"A", {slot}}).find("ownProcess"), std::string::npos);
}

TEST(SetupFormat, aStateThatCannotBeSerialisedIsLeftOut) {
    SetupFile setup{"x", {{{"A", 1, 0, false, {}, {}, 0, true, {}, {}}, PlistDictionary{}}}};
    // Text that isn't valid UTF-8 makes encodeBinaryPlist refuse the dictionary. The encoder then
    // drops the state but keeps the slot and its config, so one bad state doesn't cost the user
    // the whole setup.
    setup.slots[0].state = PlistDictionary{{"bad", std::string("\xC3")}}; // cut-off UTF-8
    EXPECT_EQ(encodeSetupFile(setup), R"({"name":"x","slots":[{"config":{"pluginID":"A",)"
                                      R"("channel":1,"gainDb":0,"muted":false,"extFirst":0,)"
                                      R"("extStereo":true}}]})");
}

TEST(SetupFormat, stringsAreEscapedAsJsonRequiresAndMalformedUtf8BecomesAReplacement) {
    // The length is passed explicitly and counts bytes: eight ASCII characters, three bytes for
    // the note sign and the stray 0xFF make 12.
    SetupFile setup{std::string("a\\b\n\t\x01\x7F/\xE2\x99\xAA\xFF", 12), {}};
    EXPECT_EQ(encodeSetupFile(setup),
              "{\"name\":\"a\\\\b\\n\\t\\u0001\x7F\\/\xE2\x99\xAA\xEF\xBF\xBD\",\"slots\":[]}");
}

TEST(SetupFormat, gainIsTheShortestTextThatReadsBackAsTheSameFloat) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float max = std::numeric_limits<float>::max();
    // The expected reading is separate from the gain because decoding clamps to -40 through 12: a
    // gain of -96 is written as "-96" but reads back as -40.
    struct Case {
        float gain;
        const char* text;
        float readBack;
    };
    // One third needs all eight digits of 0.33333334 to return the same float, whereas 0.1
    // suffices for 0.1f. Infinities are written as the largest finite float, and NaN as 0.
    const Case cases[] = {
        {-3.5f, "-3.5", -3.5f},
        {0.1f, "0.1", 0.1f},
        {0.0f, "0", 0.0f},
        {1.0f / 3, "0.33333334", 1.0f / 3},
        {1e-7f, "1e-07", 1e-7f},
        // Written as they are, read back within the level slider's range.
        {-96.0f, "-96", -40.0f},
        {16777216.0f, "16777216", 12.0f},
        {max, "3.4028235e+38", 12.0f},
        // JSON holds neither -0 nor NaN nor infinities; these stay readable.
        {-0.0f, "0", 0.0f},
        {std::nanf(""), "0", 0.0f},
        {inf, "3.4028235e+38", 12.0f},
        {-inf, "-3.4028235e+38", -40.0f},
    };
    for (const auto& c : cases) {
        SlotConfig config;
        config.gainDb = c.gain;
        const std::string json = encodeSlotConfigs({config});
        EXPECT_EQ(json, std::string(R"([{"pluginID":"","channel":0,"gainDb":)") + c.text +
                            R"(,"muted":false}])");
        auto back = decodeSlotConfigs(json);
        ASSERT_TRUE(back) << json;
        EXPECT_EQ(back->at(0).gainDb, c.readBack) << json;
        // Negative and positive zero compare equal, so the line above would miss a -0 that came
        // back. The sign bit tells them apart.
        EXPECT_EQ(std::signbit(back->at(0).gainDb), std::signbit(c.readBack)) << json;
    }
}

TEST(SetupFormat, theSlotsPreferenceIsAnArrayOfConfigsInTheSetupForm) {
    std::vector<SlotConfig> configs(2);
    configs[0] = {"P", 5, -1.25f, true, 77, {}, 1, false, {}, {}};
    configs[1].channel = 2; // no extFirst/extStereo: left out, as every other absent member
    const std::string json = encodeSlotConfigs(configs);
    EXPECT_EQ(json, R"([{"pluginID":"P","channel":5,"gainDb":-1.25,"muted":true,"sourceUID":77,)"
                    R"("extFirst":1,"extStereo":false},)"
                    R"({"pluginID":"","channel":2,"gainDb":0,"muted":false}])");
    auto back = decodeSlotConfigs(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, configs);
    // An empty array is a valid preference and gives an empty list, not the empty optional that
    // marks a failure.
    EXPECT_EQ(decodeSlotConfigs("[]"), std::vector<SlotConfig>{});
}
