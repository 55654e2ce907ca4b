/*
 * Checks how a slot's key zone, a note range with a transpose, is stored in JSON. Members equal to
 * their defaults (0, 127 and 0) are left out, so a plain slot keeps its earlier text and older
 * files still read. Bad members are replaced by defaults and reported in a list of notes, without
 * failing the read.
 */
#include "setups/SetupFormat.h"
#include "unit/support/PlainSlot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessiro;
using namespace tessiro::test;

namespace {

SlotConfig configWith(KeyZone zone) {
    SlotConfig c = plainSlot();
    c.zone = zone;
    return c;
}

} // namespace

TEST(KeyZoneFormat, aSlotWithoutRangeOrTransposeWritesTodaysBytes) {
    expectPlainSlotBytes(configWith({}));
}

TEST(KeyZoneFormat, onlyTheMembersThatDifferAreWrittenAndTheyReadBack) {
    // The zones hold low note, high note and transpose. Each differs from the default in part, so
    // {0, 59, -12} writes highNote and transpose but no lowNote.
    const std::vector<SlotConfig> configs = {configWith({36, 127, 0}), configWith({0, 59, -12}),
                                             configWith({0, 127, 48})};
    const std::string json = encodeSlotConfigs(configs);
    EXPECT_EQ(json, R"([{"pluginID":"P","channel":1,"gainDb":0,"muted":false,"lowNote":36},)"
                    R"({"pluginID":"P","channel":1,"gainDb":0,"muted":false,"highNote":59,)"
                    R"("transpose":-12},)"
                    R"({"pluginID":"P","channel":1,"gainDb":0,"muted":false,"transpose":48}])");
    EXPECT_EQ(decodeSlotConfigs(json), configs);

    const SetupFile setup{"S", {{configs[1], {}}}};
    EXPECT_EQ(decodeSetupFile(encodeSetupFile(setup)), setup);
}

TEST(KeyZoneFormat, anOlderFileReadsAsFullRangeWithoutTranspose) {
    auto back = decodeSlotConfigs("[" + plainSlotJson + "]");
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->at(0).zone.isDefault());
}

TEST(KeyZoneFormat, aWrongTypeOrValueFallsBackToTheDefaultWithANote) {
    struct Case {
        const char* members;
        KeyZone read;
        ClampedMember note;
    };
    // A bad member leaves a good neighbour alone: transpose -49 becomes 0 while lowNote 10 stays.
    // A low note above the high one, 80 over 20, resets both ends but gives a single note, under
    // lowNote.
    const Case cases[] = {
        {R"("lowNote":"C4")", {}, {0, "lowNote", "string", "0"}},
        {R"("highNote":128)", {}, {0, "highNote", "128", "127"}},
        {R"("transpose":-49,"lowNote":10)", {10, 127, 0}, {0, "transpose", "-49", "0"}},
        {R"("transpose":1.5)", {}, {0, "transpose", "number", "0"}},
        {R"("transpose":true,"highNote":70)", {0, 70, 0}, {0, "transpose", "boolean", "0"}},
        {R"("lowNote":80,"highNote":20)", {}, {0, "lowNote", "80", "0"}},
    };
    for (const Case& c : cases) {
        const std::string json = R"([{"pluginID":"P","channel":1,"gainDb":0,"muted":false,)" +
                                 std::string(c.members) + "}]";
        std::vector<ClampedMember> notes;
        auto back = decodeSlotConfigs(json, &notes);
        ASSERT_TRUE(back) << json;
        EXPECT_EQ(back->at(0).zone, c.read) << json;
        ASSERT_EQ(notes.size(), 1u) << json;
        EXPECT_EQ(notes[0], c.note) << json;
    }
}
