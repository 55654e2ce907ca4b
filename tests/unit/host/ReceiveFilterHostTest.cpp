/*
 * Checks that recalling a setup gives each slot its own receive filter, that the filters act on
 * the MIDI reaching the instruments, and that a newly made host still has them.
 */
#include "setups/SetupFormat.h"
#include "setups/SetupStore.h"
#include "unit/support/HostFixture.h"

using namespace tessiro;
using namespace tessiro::test;

TEST_F(HostFixture, aSetupSwitchAppliesEachSlotsReceiveFilterAndTheSlotsKeepIt) {
    auto& h = make();
    SlotConfig pad;
    pad.pluginID = idOf(piano);
    pad.receive.sustain = false;
    pad.receive.curve = VelocityCurve::fixed;
    pad.receive.fixedVelocity = 70;
    SlotConfig hits;
    hits.pluginID = idOf(piano);
    hits.receive.lowVelocity = 100;
    ASSERT_TRUE(writeSetup(dir.path(), 0, {"Layers", {{pad, {}}, {hits, {}}}}));
    h.setupNames.set(loadSetupNames(dir.path()));
    h.clickSetup(0);
    startAndLoad();
    EXPECT_EQ(h.slot(0).receive.get(), pad.receive);

    audio.runCycle(64, {{0, 0, 0xB0, 64, 127}, {0, 0, 0x90, 60, 90}, {0, 0, 0x90, 62, 120}});
    auto bytes = [&](int slot) {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& m : sineIn(slot)->receivedMidi())
            out.emplace_back(m.bytes.begin(), m.bytes.begin() + m.length);
        return out;
    };
    using List = std::vector<std::vector<std::uint8_t>>;
    // Slot 1 loses the sustain pedal (controller 64), and its fixed curve turns velocities 90 and
    // 120 into 70. Slot 2 passes the pedal but drops velocity 90, which is below its limit of 100.
    EXPECT_EQ(bytes(0), (List{{0x90, 60, 70}, {0x90, 62, 70}}));
    EXPECT_EQ(bytes(1), (List{{0xB0, 64, 127}, {0x90, 62, 120}}));

    auto& again = make();
    EXPECT_EQ(again.slot(1).receive.get(), hits.receive) << "kept with the slot configuration";
    EXPECT_TRUE(again.slot(2).receive.get().isDefault());
}
