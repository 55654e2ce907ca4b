/*
 * Checks how a slot's links from controllers or notes to parameters are stored in JSON, both in
 * bare slot lists and in whole setup files. Good controls must survive writing, reading and
 * renaming a setup. A bad entry is dropped and reported while its neighbours stay, and the two
 * readers must report the same notes.
 */
#include "setups/SetupFormat.h"
#include "unit/support/PlainSlot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Left open after a comma: the caller adds at least one more member and the closing brace.
const std::string start = R"({"pluginID":"P","channel":1,"gainDb":0,"muted":false,)";

SlotConfig configWith(ParameterControls controls) {
    SlotConfig c = plainSlot();
    c.parameterControls = std::move(controls);
    return c;
}

} // namespace

TEST(ParameterControlFormat, aSlotWithoutParameterControlsWritesTodaysBytes) {
    expectPlainSlotBytes(configWith({}));
    // Reading and writing again must give the same text byte for byte, so an absent member may not
    // come back as an empty list.
    const std::string file = R"({"name":"S","slots":[{"config":)" + plainSlotJson + "}]}";
    auto back = decodeSetupFile(file);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->slots.at(0).config.parameterControls.empty());
    EXPECT_EQ(encodeSetupFile(*back), file);
}

TEST(ParameterControlFormat, controlsAreWrittenAfterTheOtherMembersAndReadBack) {
    // The first number is the parameter. In the braces, the flag chooses "note" when true and
    // "controller" when false, followed by its number, the channel and an optional source, which
    // is left out of the JSON when empty.
    const ParameterControls controls = {
        {3, {false, 74, 1, std::nullopt}},
        {11, {true, 36, 10, -123456}},
    };
    SlotConfig own = configWith(controls);
    // Set so that the expected text can show the controls coming after another optional member.
    own.ownProcess = true;
    const std::string json = encodeSlotConfigs({own});
    EXPECT_EQ(json, "[" + start +
                        R"("ownProcess":true,"parameterControls":[)"
                        R"({"parameter":3,"controller":74,"channel":1},)"
                        R"({"parameter":11,"note":36,"channel":10,"sourceUID":-123456}]}])");
    EXPECT_EQ(decodeSlotConfigs(json), (std::vector<SlotConfig>{own}));

    const SetupFile setup{"S", {{configWith(controls), {}}, {configWith({}), {}}}};
    const std::string file = encodeSetupFile(setup);
    EXPECT_EQ(decodeSetupFile(file), setup);
    EXPECT_EQ(renameSetupFile(file, "T"), encodeSetupFile({"T", setup.slots}))
        << "a renamed setup keeps its controls";
}

TEST(ParameterControlFormat, aWrongTypeOrValueFallsBackToTheDefaultWithANote) {
    const ParameterControl good{2, {false, 7, 1, std::nullopt}};
    const std::string goodEntry = R"({"parameter":2,"controller":7,"channel":1})";
    struct Case {
        std::string member;
        ParameterControls read;
        ClampedMember note;
    };
    // A value that is no list becomes an empty list and is noted by its type. A bad entry is noted
    // by its index and its own JSON with the keys sorted, so "channel" comes first whatever the
    // input order. An entry with both a controller and a note is refused, and of two entries for
    // parameter 2 the first wins.
    const Case cases[] = {
        {R"("parameterControls":{"parameter":2})", {}, {0, "parameterControls", "object", "[]"}},
        {R"("parameterControls":"CC 7")", {}, {0, "parameterControls", "string", "[]"}},
        {R"("parameterControls":[)" + goodEntry +
             R"(,{"parameter":-1,"controller":7,"channel":2}])",
         {good},
         {0, "parameterControls[1]", R"({"channel":2,"controller":7,"parameter":-1})", "brak"}},
        {R"("parameterControls":[{"parameter":4,"controller":120,"channel":1},)" + goodEntry + "]",
         {good},
         {0, "parameterControls[0]", R"({"channel":1,"controller":120,"parameter":4})", "brak"}},
        {R"("parameterControls":[)" + goodEntry + R"(,{"parameter":5,"note":60,"channel":17}])",
         {good},
         {0, "parameterControls[1]", R"({"channel":17,"note":60,"parameter":5})", "brak"}},
        {R"("parameterControls":[)" + goodEntry + R"(,{"parameter":"2","note":60,"channel":1}])",
         {good},
         {0, "parameterControls[1]", R"({"channel":1,"note":60,"parameter":"2"})", "brak"}},
        {R"("parameterControls":[)" + goodEntry +
             R"(,{"parameter":6,"controller":1,"note":2,)"
             R"("channel":1}])",
         {good},
         {0, "parameterControls[1]", R"({"channel":1,"controller":1,"note":2,"parameter":6})",
          "brak"}},
        {R"("parameterControls":[)" + goodEntry +
             R"(,{"parameter":8,"controller":9,"channel":1,"sourceUID":"x"}])",
         {good},
         {0, "parameterControls[1]",
          R"({"channel":1,"controller":9,"parameter":8,"sourceUID":"x"})", "brak"}},
        {R"("parameterControls":[)" + goodEntry + R"(,{"parameter":2,"controller":8,"channel":1}])",
         {good},
         {0, "parameterControls[1]", R"({"channel":1,"controller":8,"parameter":2})", "brak"}},
        {R"("parameterControls":[)" + goodEntry + R"(,7])",
         {good},
         {0, "parameterControls[1]", "7", "brak"}},
    };
    for (const Case& c : cases) {
        const std::string json = "[" + start + c.member + "}]";
        std::vector<ClampedMember> notes;
        auto back = decodeSlotConfigs(json, &notes);
        ASSERT_TRUE(back) << json;
        EXPECT_EQ(back->at(0).parameterControls, c.read) << json;
        ASSERT_EQ(notes.size(), 1u) << json;
        EXPECT_EQ(notes[0], c.note) << json;
        // The same slot placed in a setup file must give the same controls and equal notes, slot
        // index included.
        const std::string file = R"({"name":"S","slots":[{"config":)" + start + c.member + "}}]}";
        std::vector<ClampedMember> fileNotes;
        auto setup = decodeSetupFile(file, &fileNotes);
        ASSERT_TRUE(setup) << file;
        EXPECT_EQ(setup->slots.at(0).config.parameterControls, c.read) << file;
        EXPECT_EQ(fileNotes, notes) << file;
    }
    // Notes count slots from 0 but the message counts from 1, so index 0 shows as slot 1.
    EXPECT_EQ(clampedMemberLine("Zestaw 1", cases[0].note),
              "Zestaw 1, slot 1: parameterControls object poza zakresem, przyjęto []");
}

TEST(ParameterControlFormat, aLongBadEntryIsShownCutAtACharacter) {
    const std::string name(70, 'x');
    const std::string json =
        "[" + start + R"("parameterControls":[{"parameter":1,"ł":")" + name + R"("}]}])";
    std::vector<ClampedMember> notes;
    ASSERT_TRUE(decodeSlotConfigs(json, &notes));
    ASSERT_EQ(notes.size(), 1u);
    // The text before the x's is 20 characters long but 21 bytes, since "ł" takes two. Keeping 60
    // - 20 = 40 of the 70 x's shows that the limit of 60 counts characters, with the ellipsis
    // added on top.
    EXPECT_EQ(notes[0].read, R"({"parameter":1,"ł":")" + std::string(60 - 20, 'x') + "…");
}
