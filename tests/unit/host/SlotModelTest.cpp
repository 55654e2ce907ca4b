/*
 * Checks how one instrument slot answers assignments: what it stores, when it writes preferences
 * or marks the setup modified, and which values it turns away. The tests change a slot through its
 * setters and then look at its fields and at the write counter of the preferences, so an
 * assignment that must reach nothing shows as an unchanged counter. One test also runs simulated
 * audio cycles, to measure in the output what muting does.
 */
#include "unit/support/HostFixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace tessiro;
using namespace tessiro::test;

namespace {
class SlotModel : public HostFixture {};
} // namespace

TEST_F(SlotModel, choosingAPluginWhileStoppedClearsTheSoundSavesAndDeletesTheStateFile) {
    auto& h = make();
    h.activeSetup.set(2);
    auto& s = h.slot(3);
    s.setSavedState(PlistDictionary{{"level", 0.3}});
    // State files are numbered from one, so the slot at index 3 owns slot-4.plist.
    std::ofstream(dir.path() / "slot-4.plist") << "old";
    int writes = prefs.writes;

    s.setPluginID(idOf(piano));
    EXPECT_FALSE(s.savedState());
    EXPECT_EQ(s.status.get(), SlotStatus::idle());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "slot-4.plist"));
    EXPECT_GT(prefs.writes, writes);
    EXPECT_TRUE(h.setupModified.get());
}

TEST_F(SlotModel, assigningThePluginItAlreadyHasDoesNothing) {
    auto& h = make();
    auto& s = h.slot(0);
    s.setPluginID(idOf(piano));
    // The saved state doubles as a marker: if the second assignment counted as a new choice, it
    // would be cleared, as in the test above.
    s.setSavedState(PlistDictionary{{"level", 0.3}});
    int writes = prefs.writes;
    s.setPluginID(idOf(piano));
    EXPECT_TRUE(s.savedState());
    EXPECT_EQ(prefs.writes, writes);
}

TEST_F(SlotModel, levelAndMuteActOnEveryAssignmentEvenOnAnEmptySlot) {
    auto& h = make();
    h.activeSetup.set(0);
    int writes = prefs.writes;
    h.slot(5).setGainDb(0.0f); // the value it already has
    EXPECT_GT(prefs.writes, writes);
    EXPECT_TRUE(h.setupModified.get());
    writes = prefs.writes;
    h.slot(5).setMuted(false);
    EXPECT_GT(prefs.writes, writes);
}

TEST_F(SlotModel, changesWhileCallbacksAreSuppressedReachNothing) {
    auto& h = make();
    h.activeSetup.set(0);
    auto& s = h.slot(1);
    int writes = prefs.writes;
    s.setSuppressCallbacks(true);
    s.setChannel(12);
    s.setGainDb(-3);
    s.setPluginID(idOf(organ));
    s.setSuppressCallbacks(false);
    EXPECT_EQ(prefs.writes, writes);
    EXPECT_FALSE(h.setupModified.get());
    // Suppression holds back the reactions, not the value: the slot keeps the new channel.
    EXPECT_EQ(s.channel.get(), 12);
}

TEST_F(SlotModel, configMapsEveryFieldAndMissingExtChoicesReadAsFirstZeroStereo) {
    SlotConfig c;
    c.pluginID = "Orlo.EXT.IN";
    c.channel = 3;
    c.gainDb = -1.5f;
    c.muted = true;
    c.sourceUID = 42;
    c.extDeviceUID = "mic";
    c.midiOutUID = -7;
    InstrumentSlot s(4, c);
    EXPECT_EQ(s.extChannels.get(), (ExtChannels{0, true}));
    EXPECT_EQ(s.status.get(), SlotStatus::idle());
    SlotConfig back = s.config();
    // These two were left unset in c. The slot fills them in and config() returns them as values,
    // so the expected copy needs them too.
    c.extFirst = 0;
    c.extStereo = true;
    EXPECT_EQ(back, c);
}

TEST_F(SlotModel, muteIsMinusNinetySixDecibelsOnARunningSlotAndUnmuteRestoresTheLevel) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    startAndLoad();
    ASSERT_TRUE(h.slot(0).unit());
    std::vector<MidiInputEvent> on{{0, 1, 0x90, 69, 127}};
    auto peakAfter = [&](std::vector<MidiInputEvent> events) {
        audio.runCycle(256, std::move(events));
        // The peak is read from this second cycle, so the one in which the events or a mute change
        // first take effect is not measured.
        audio.runCycle(256);
        float peak = 0;
        for (float v : audio.outputLeft())
            peak = std::max(peak, std::fabs(v));
        return peak;
    };
    float loud = peakAfter(on);
    ASSERT_GT(loud, 0.05f);
    h.slot(0).setMuted(true);
    // -96 dB is a factor of about 1.6e-5, well under the 1e-4 allowed here.
    EXPECT_LT(peakAfter({}), loud * 1e-4f);
    h.slot(0).setMuted(false);
    EXPECT_NEAR(peakAfter({}), loud, loud * 0.05f);
}

TEST_F(SlotModel, valuesNoSlotCanHoldAreRefusedAndReachNothing) {
    auto& h = make();
    auto& s = h.slot(2);
    int told = 0;
    auto listener = s.changed.connect([&](InstrumentSlot::Change) { ++told; });
    int writes = prefs.writes;
    s.setChannel(17);
    s.setChannel(-1);
    s.setGainDb(std::nanf(""));
    s.setGainDb(INFINITY);
    s.setExtChannels({-1, false});
    // Slot index 2 starts on channel 3, so this is its untouched default.
    EXPECT_EQ(s.channel.get(), 3);
    EXPECT_EQ(s.gainDb.get(), 0.0f);
    EXPECT_EQ(s.extChannels.get(), (ExtChannels{0, true}));
    EXPECT_EQ(told, 0);
    EXPECT_EQ(prefs.writes, writes);
    // The ends of the range are values like any other.
    s.setChannel(16);
    s.setChannel(0);
    EXPECT_EQ(s.channel.get(), 0);
    EXPECT_EQ(told, 2);
}
