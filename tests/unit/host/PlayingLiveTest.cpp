/*
 * Plays notes and program changes through the host while setups are switched, and checks what
 * reaches the simulated plug-ins and what a later host reads back. Setups are written to the test
 * folder as files and then recalled by a click or by a MIDI message. Each audio cycle carries the
 * input events, and the main loop is run after a switch so that its posted work is done before the
 * checks.
 */
#include "setups/SetupFormat.h"
#include "setups/SetupStore.h"
#include "unit/support/HostFixture.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {

class PlayingLive : public HostFixture {
protected:
    SlotConfig pianoOn(int channel, KeyZone zone = {}) {
        SlotConfig c;
        c.pluginID = idOf(piano);
        c.channel = channel;
        c.zone = zone;
        return c;
    }

    // The files are written without the host's part in it, so its list of names is reloaded by
    // hand. The slots carry no plug-in state, only their configuration.
    void writeNamed(int place, std::string name, std::vector<SlotConfig> configs) {
        SetupFile f{std::move(name), {}};
        for (auto& c : configs)
            f.slots.push_back({c, std::nullopt});
        ASSERT_TRUE(writeSetup(dir.path(), place, f));
        host->setupNames.set(loadSetupNames(dir.path()));
    }

    std::vector<std::vector<std::uint8_t>> received(int slot) {
        std::vector<std::vector<std::uint8_t>> out;
        // Cut to the message's real length, so a program change compares as two bytes and a note
        // as three.
        for (const auto& m : sineIn(slot)->receivedMidi())
            out.emplace_back(m.bytes.begin(), m.bytes.begin() + m.length);
        return out;
    }
};

} // namespace

TEST_F(PlayingLive, aSetupSwitchAppliesKeyRangesAndTransposeAndTheSlotsKeepThem) {
    auto& h = make();
    // A zone is lowest key, highest key and transpose. Note 48 falls in the first range only; note
    // 64 falls in the second and sounds as 64 + 12 = 76.
    writeNamed(0, "Split", {pianoOn(1, {0, 59, 0}), pianoOn(1, {60, 127, 12})});
    writeNamed(1, "Plain", {pianoOn(1), pianoOn(1)});
    h.clickSetup(0);
    startAndLoad();
    EXPECT_EQ(h.slot(1).zone.get(), (KeyZone{60, 127, 12}));

    audio.runCycle(64, {{0, 0, 0x90, 48, 100}, {0, 0, 0x90, 64, 100}});
    EXPECT_EQ(received(0), (std::vector<std::vector<std::uint8_t>>{{0x90, 48, 100}}));
    EXPECT_EQ(received(1), (std::vector<std::vector<std::uint8_t>>{{0x90, 76, 100}}));

    // The sound-only switch (same plug-ins) applies the zones too; the held key still ends.
    h.clickSetup(1);
    loop.runPending();
    // The new setup has no transpose, but the key pressed as 76 must be released as 76, or that
    // note would hang. The new note 50 follows the new zone and arrives unchanged.
    audio.runCycle(64, {{0, 0, 0x80, 64, 0}, {0, 0, 0x90, 50, 90}});
    EXPECT_EQ(received(1).at(1), (std::vector<std::uint8_t>{0x80, 76, 0}));
    EXPECT_EQ(received(1).back(), (std::vector<std::uint8_t>{0x90, 50, 90}));

    // Kept with the slot configuration: a new host reads them back.
    h.slot(2).setZone({10, 20, -5});
    auto& again = make();
    EXPECT_EQ(again.slot(2).zone.get(), (KeyZone{10, 20, -5}));
    EXPECT_TRUE(again.slot(0).zone.get().isDefault());
}

TEST_F(PlayingLive, programChangeOnTheChosenChannelRecallsTheSetupLikeAClick) {
    auto& h = make();
    EXPECT_FALSE(prefs.contains("setupProgramChannel")) << "off unless chosen";
    writeNamed(0, "One", {pianoOn(0)});
    writeNamed(2, "Three", {pianoOn(0), pianoOn(0)});
    h.clickSetup(0);
    startAndLoad();

    h.programChangeSetups().setListen({2, std::nullopt});
    // The listening channel counts from one, so channel 2 matches status 0xC1. Program numbers
    // count from zero and match the setup's place: program 2 recalls place 2, shown as setup 3.
    audio.runCycle(64, {{0, 0, 0xC1, 2, 0}}); // channel 2, program 2: setup 3
    // The clock is moved on as well, so that work scheduled with a short delay also runs.
    loop.advance(0.1);
    loop.runPending();
    EXPECT_EQ(h.activeSetup.get(), std::optional<int>(2));
    EXPECT_EQ(h.statusMessage.get(), "Setup 3: Three");
    for (const auto& m : sineIn(0)->receivedMidi())
        EXPECT_NE(m.bytes[0] & 0xF0, 0xC0) << "the plug-in never sees the recall";

    audio.runCycle(64, {{0, 0, 0xC2, 0, 0}, {0, 0, 0xC1, 5, 0}}); // other channel; no setup 6
    loop.advance(0.1);
    loop.runPending();
    EXPECT_EQ(h.activeSetup.get(), std::optional<int>(2));
    ASSERT_FALSE(received(0).empty());
    EXPECT_EQ(received(0).back(), (std::vector<std::uint8_t>{0xC2, 0}))
        << "the other channel's reaches the plug-in; a program without a setup is swallowed";

    // The choice is a preference that a new host follows.
    auto& again = make();
    EXPECT_EQ(again.programChangeSetups().listen().channel, 2);
    // Channel 0 switches listening off, which removes the preference instead of storing a zero.
    again.programChangeSetups().setListen({0, std::nullopt});
    EXPECT_FALSE(prefs.contains("setupProgramChannel"));
}
