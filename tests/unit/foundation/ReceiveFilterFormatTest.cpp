/*
 * Checks how a slot's ReceiveFilter is stored in JSON and read back. Members equal to their
 * defaults are left out, so a slot with the default filter keeps the plain slot's bytes and a text
 * without these members reads as the default. Members that are wrong on reading don't reject the
 * slot; they fall back to the default and leave a ClampedMember note.
 */
#include "setups/SetupFormat.h"
#include "unit/support/PlainSlot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Everything but the filter comes from plainSlot, so differences in the JSON can be traced to the
// filter alone.
SlotConfig configWith(ReceiveFilter receive) {
    SlotConfig c = plainSlot();
    c.receive = receive;
    return c;
}

} // namespace

TEST(ReceiveFilterFormat, aSlotThatReceivesEverythingWritesTodaysBytes) {
    expectPlainSlotBytes(configWith({}));
    auto back = decodeSlotConfigs("[" + plainSlotJson + "]");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->at(0).receive.isDefault());
}

TEST(ReceiveFilterFormat, onlyWhatDiffersIsWrittenAndItReadsBack) {
    ReceiveFilter pad;
    pad.sustain = false;
    ReceiveFilter hits;
    hits.curve = VelocityCurve::fixed;
    hits.fixedVelocity = 90;
    hits.lowVelocity = 100;
    ReceiveFilter quiet;
    quiet.curve = VelocityCurve::soft;
    quiet.highVelocity = 60;
    quiet.controllers = quiet.pitchBend = quiet.aftertouch = quiet.programChange = false;
    const std::vector<SlotConfig> configs = {configWith(pad), configWith(hits), configWith(quiet)};
    const std::string json = encodeSlotConfigs(configs);
    // The text that all three slots share. Comparing whole strings also fixes the order in which
    // the filter's members are written, so reordering them in the encoder breaks this test.
    const std::string start = R"({"pluginID":"P","channel":1,"gainDb":0,"muted":false,)";
    EXPECT_EQ(json, "[" + start + R"("receiveSustain":false},)" + start +
                        R"("velocityCurve":"fixed","fixedVelocity":90,"lowVelocity":100},)" +
                        start +
                        R"("velocityCurve":"soft","highVelocity":60,"receiveControllers":false,)"
                        R"("receivePitchBend":false,"receiveAftertouch":false,)"
                        R"("receiveProgramChange":false}])");
    EXPECT_EQ(decodeSlotConfigs(json), configs);

    // The same configs must also survive inside a setup file, here in slots without state.
    const SetupFile setup{"S", {{configs[1], {}}, {configs[2], {}}}};
    EXPECT_EQ(decodeSetupFile(encodeSetupFile(setup)), setup);
}

TEST(ReceiveFilterFormat, aWrongTypeOrValueFallsBackToTheDefaultWithANote) {
    // The members text is spliced into an otherwise valid slot. A note holds the slot index, the
    // member, what was found and what is used instead; for a wrong type, what was found is the
    // type's name.
    struct Case {
        const char* members;
        ReceiveFilter read;
        ClampedMember note;
    };
    ReceiveFilter soft;
    soft.curve = VelocityCurve::soft;
    // With lowVelocity 90 above highVelocity 20 both return to their defaults, 1 and 127, yet the
    // note names lowVelocity alone. In the "loud" case the valid soft curve is kept, so one bad
    // member doesn't reset the others.
    const Case cases[] = {
        {R"("velocityCurve":"steep")", {}, {0, "velocityCurve", "steep", "linear"}},
        {R"("velocityCurve":2,"receiveSustain":true)",
         {},
         {0, "velocityCurve", "number", "linear"}},
        {R"("fixedVelocity":0)", {}, {0, "fixedVelocity", "0", "100"}},
        {R"("lowVelocity":128)", {}, {0, "lowVelocity", "128", "1"}},
        {R"("highVelocity":"loud","velocityCurve":"soft")",
         soft,
         {0, "highVelocity", "string", "127"}},
        {R"("lowVelocity":90,"highVelocity":20)", {}, {0, "lowVelocity", "90", "1"}},
        {R"("receivePitchBend":0)", {}, {0, "receivePitchBend", "number", "true"}},
    };
    for (const Case& c : cases) {
        const std::string json = R"([{"pluginID":"P","channel":1,"gainDb":0,"muted":false,)" +
                                 std::string(c.members) + "}]";
        std::vector<ClampedMember> notes;
        auto back = decodeSlotConfigs(json, &notes);
        ASSERT_TRUE(back) << json;
        EXPECT_EQ(back->at(0).receive, c.read) << json;
        // Stops the test before notes[0] is read from an empty list, and also rejects a second
        // note for the same flaw.
        ASSERT_EQ(notes.size(), 1u) << json;
        EXPECT_EQ(notes[0], c.note) << json;
    }
}
