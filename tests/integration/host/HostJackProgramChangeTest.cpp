#include "integration/host/HostJackFixture.h"
#include "setups/SetupStore.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {

class HostJackProgramChange : public HostJackFixture {
protected:
    void writePlace(int place, const std::string& name, int sines) {
        SetupFile f{name, {}};
        for (int slot = 0; slot < sines; ++slot) {
            SlotConfig c;
            c.pluginID = Catalogue::pluginIdentifier(sine.type, sine.subtype, sine.manufacturer);
            c.channel = 0;
            f.slots.push_back({c, std::nullopt});
        }
        ASSERT_TRUE(writeSetup(dir.path(), place, f));
    }

    // Program Changes any slot's instrument has received so far.
    std::size_t programChangesSeen() {
        std::size_t n = 0;
        for (int slot = 0; slot < slotCount; ++slot) {
            if (auto* s = sineIn(slot)) {
                for (const auto& m : s->receivedMidi())
                    n += (m.bytes[0] & 0xF0) == 0xC0;
            }
        }
        return n;
    }
};

} // namespace

TEST_F(HostJackProgramChange, programTwoOnTheChosenChannelRecallsSetupThreeAndNoPluginSeesIt) {
    auto speakers = makeDevice(JackTestClient::uniqueName("speakers"), 2);
    const std::string keysName = JackTestClient::uniqueName("keys");
    auto keys = makeKeyboard(keysName);
    prefs.setString("outputUID", speakers->name());
    writePlace(0, "One", 1);
    writePlace(2, "Three", 2);
    auto& h = make();
    ASSERT_TRUE(listsSource(sourceUID(keysName)));
    h.clickSetup(0);
    ASSERT_TRUE(startAndLoad());
    settleMidiSetup(*speakers);
    h.programChangeSetups().setListen({2, sourceUID(keysName)});

    // Channel 3 is not the chosen one: the message is the plug-ins', no setup changes.
    ASSERT_TRUE(deliver(*keys, {0xC2, 2}, 0));
    EXPECT_EQ(h.activeSetup.get(), std::optional<int>(0));
    const std::size_t seenBefore = programChangesSeen();
    EXPECT_EQ(seenBefore, 1u);

    // Program 2 on channel 2 recalls the third setup, as a click would.
    auto recalled = [&] { return h.activeSetup.get() == std::optional<int>(2); };
    for (int attempt = 0; attempt < 4 && !recalled(); ++attempt) {
        ASSERT_GE(keys->sendMidi({{0, 0, {0xC1, 2}}}).frameTime, 0);
        loop().waitUntil(recalled, 1.5);
    }
    ASSERT_TRUE(recalled());
    EXPECT_EQ(h.statusMessage.get(), "Setup 3: Three");
    ASSERT_TRUE(loop().waitUntil([&] { return h.slot(1).status.get() == SlotStatus::running(); }));

    // A note after it shows the message had long passed the router; no plug-in got it.
    ASSERT_TRUE(deliver(*keys, {0x90, 69, 100}, 1));
    EXPECT_EQ(programChangesSeen(), seenBefore);

    // With the window hidden no tick runs: the cycle that took the message wakes the main thread.
    h.lifecycle().setWindowVisible(false);
    auto back = [&] { return h.activeSetup.get() == std::optional<int>(0); };
    for (int attempt = 0; attempt < 4 && !back(); ++attempt) {
        ASSERT_GE(keys->sendMidi({{0, 0, {0xC1, 0}}}).frameTime, 0);
        loop().waitUntil(back, 1.5);
    }
    EXPECT_TRUE(back());
}
