#include "unit/support/HostFixture.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {

class PanicCommand : public HostFixture {
protected:
    std::vector<std::vector<std::uint8_t>> received(int slot) {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& m : sineIn(slot)->receivedMidi())
            out.emplace_back(m.bytes.begin(), m.bytes.begin() + m.length);
        return out;
    }

    static bool has(const std::vector<std::vector<std::uint8_t>>& list,
                    std::vector<std::uint8_t> message) {
        return std::find(list.begin(), list.end(), message) != list.end();
    }
};

} // namespace

TEST_F(PanicCommand, endsKeysAndHeldNotesKeepsHoldAndResetsOnlyOnASecondPanicSoonAfter) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    h.slot(0).setChannel(0);
    h.slot(1).setPluginID(idOf(organ));
    h.slot(1).setChannel(0);
    startAndLoad();
    h.slot(1).setHold(true);
    h.handleKey({0, true});                                             // A: note 60, still down
    audio.runCycle(64, {{0, 0, 0x90, 64, 100}, {0, 0, 0xB0, 64, 127}}); // device note, pedal down
    audio.runCycle(64, {{0, 0, 0x80, 64, 0}});                          // slot 1 holds it

    lines.clear();
    h.panic();
    audio.runCycle(64);
    for (int slot : {0, 1}) {
        const auto got = received(slot);
        EXPECT_TRUE(has(got, {0x80, 60, 0})) << "the computer key ends, slot " << slot;
        EXPECT_TRUE(has(got, {0xBF, 64, 0})) << slot;
        EXPECT_TRUE(has(got, {0xB0, 123, 0})) << slot;
        EXPECT_TRUE(has(got, {0xB9, 120, 0})) << slot;
    }
    EXPECT_TRUE(has(received(1), {0x80, 64, 0})) << "the held note ends";
    EXPECT_TRUE(h.slot(1).hold.get()) << "hold stays switched";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Panika: wyłączenie granych nut, CC 64 = 0, CC 123 i CC 120 na 16 "
                        "kanałach; sloty: 1, 2");

    // The key-up after a panic plays nothing more: the key was already let go.
    const auto before = received(0).size();
    h.handleKey({0, false});
    audio.runCycle(64);
    EXPECT_EQ(received(0).size(), before);

    // Within 2 s a second panic resets what still sounds, and only that.
    h.slot(0).meter.level.set(0.4f);
    h.slot(1).meter.level.set(0.0f);
    clock.advance(1.5);
    lines.clear();
    h.panic();
    EXPECT_EQ(sineIn(0)->resets(), 1);
    EXPECT_EQ(sineIn(1)->resets(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("; wyzerowane wtyczki: 1"), std::string::npos) << lines[0];

    // Later than 2 s after the last one, a panic sends the messages only.
    clock.advance(2.5);
    h.panic();
    EXPECT_EQ(sineIn(0)->resets(), 1);
}
