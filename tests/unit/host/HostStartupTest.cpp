/*
 * Checks what a newly made host takes from stored preferences and the setup folder, and what it
 * writes back. The tests put values in prefs or files on disk first and then call make(), because
 * the host reads them while it is being built. A value that is absent, out of range or of the
 * wrong kind has to end in a default or a clamped value, so the tests pick inputs whose right
 * result differs from a plausible wrong one. Others go on to use the running host, to follow
 * keyboard routing and what quitting saves.
 */
#include "setups/SetupFormat.h"
#include "setups/SetupStore.h"
#include "unit/support/HostFixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Preferences hold data as raw bytes while the setup encoder gives text, so the text is copied
// byte for byte.
Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

class HostStartup : public HostFixture {};

} // namespace

TEST_F(HostStartup, firstLaunchGivesEightEmptySlotsOnChannelsOneToEightAndTheDefaults) {
    auto& h = make();
    ASSERT_EQ(h.slots().size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const auto& s = h.slot(i);
        EXPECT_EQ(s.id, i);
        EXPECT_EQ(s.pluginID.get(), "");
        EXPECT_EQ(s.channel.get(), i + 1);
        EXPECT_EQ(s.gainDb.get(), 0.0f);
        EXPECT_FALSE(s.muted.get());
        // No source means the slot listens to all inputs.
        EXPECT_FALSE(s.sourceUID.get());
        EXPECT_EQ(s.status.get(), SlotStatus::empty());
    }
    EXPECT_EQ(h.bufferSize.get(), 256);
    EXPECT_FLOAT_EQ(h.masterVolume.get(), 0.8f);
    EXPECT_FALSE(h.activeSetup.get());
    EXPECT_EQ(h.selectedSetup.get(), 0);
    EXPECT_EQ(h.statusMessage.get(), "");
    EXPECT_FALSE(h.isRunning.get());
    EXPECT_EQ(h.selectedOutputID.get(), 7u);
    EXPECT_EQ(h.plugins.get().size(), 2u);
    EXPECT_TRUE(h.keyboard().keyboardEnabled.get());
    EXPECT_EQ(h.keyboard().keyboardChannel.get(), 1);
    EXPECT_EQ(h.keyboard().keyboardOctave.get(), 4);
    EXPECT_EQ(h.keyboard().keyboardVelocity.get(), 100);
    // Every slot reports its changes to this host (a level assignment saves the configuration).
    for (int i = 0; i < 8; ++i) {
        // The counter keeps growing, so it is read afresh for each slot. Muted is already false
        // here, and setting it to the same value still has to save.
        int writes = prefs.writes;
        h.slot(i).setMuted(false);
        EXPECT_GT(prefs.writes, writes) << i;
    }
}

TEST_F(HostStartup, keyboardChannelIsTakenOnlyInRangeAndTheSwitchWhenStored) {
    // Both 0 and 17 lie just outside 1 to 16 and give the default 1, while 16 and 3 are kept. For
    // a slot 0 means Omni, but the computer keyboard needs one real channel to send on.
    for (auto [stored, expected] : {std::pair{0, 1}, {17, 1}, {16, 16}, {3, 3}}) {
        prefs.setInt("kbdChannel", stored);
        EXPECT_EQ(make().keyboard().keyboardChannel.get(), expected) << stored;
    }
    prefs.setBool("kbdEnabled", false);
    auto& h = make();
    EXPECT_FALSE(h.keyboard().keyboardEnabled.get());
    // A channel key changes the stored channel too.
    h.setKeyboardEnabled(true);
    h.handleKey({19, true}); // the 2 key
    // The loop above left 3 stored, so a 2 here was written by the key press.
    EXPECT_EQ(prefs.integer("kbdChannel"), 2);
    EXPECT_TRUE(prefs.boolean("kbdEnabled"));
}

TEST_F(HostStartup, theKeyboardPlaysKeyboardAndAllInputsSlotsButNotOthers) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    // Slot 0 is bound to the keyboard and keeps its default channel 1, the one the keyboard sends
    // on. Slot 1 listens to all inputs on any channel. Slot 2 has the right channel but another
    // source, so only the source can keep the note away from it.
    h.slot(0).setSourceUID(keyboardSourceUID);
    h.slot(1).setPluginID(idOf(piano));
    h.slot(1).setChannel(0);
    h.slot(2).setPluginID(idOf(piano));
    h.slot(2).setChannel(1);
    h.slot(2).setSourceUID(99);
    startAndLoad();
    h.handleKey({0, true}); // A: note 60
    audio.runCycle(64);
    for (int i : {0, 1}) {
        auto got = sineIn(i)->receivedMidi();
        ASSERT_EQ(got.size(), 1u) << i;
        EXPECT_EQ(got[0].bytes[0], 0x90);
        EXPECT_EQ(got[0].bytes[1], 60);
        EXPECT_EQ(got[0].bytes[2], 100);
    }
    EXPECT_TRUE(sineIn(2)->receivedMidi().empty());

    // C puts every Omni or keyboard-channel slot that plays on hold.
    h.handleKey({8, true});
    EXPECT_TRUE(h.slot(0).hold.get());
    EXPECT_TRUE(h.slot(1).hold.get());
    // Hold goes by channel and not by source, so this slot is held although the keyboard's notes
    // do not reach it.
    EXPECT_TRUE(h.slot(2).hold.get());
    h.handleKey({8, true});
    EXPECT_FALSE(h.slot(1).hold.get());
}

TEST_F(HostStartup, storedSlotRecordsFillTheFirstSlotsAndTheRestKeepTheirDefaults) {
    std::vector<SlotConfig> three(3);
    three[0].pluginID = idOf(piano);
    three[0].channel = 0;
    three[1].channel = 9;
    three[1].gainDb = -6;
    three[2].sourceUID = keyboardSourceUID;
    prefs.setData("slots", bytesOf(encodeSlotConfigs(three)));
    auto& h = make();
    EXPECT_EQ(h.slot(0).pluginID.get(), idOf(piano));
    // A stored plug-in is known but not loaded until the host starts, hence idle and neither empty
    // nor running.
    EXPECT_EQ(h.slot(0).status.get(), SlotStatus::idle());
    EXPECT_EQ(h.slot(1).channel.get(), 9);
    EXPECT_EQ(h.slot(1).gainDb.get(), -6.0f);
    EXPECT_EQ(h.slot(2).sourceUID.get(), keyboardSourceUID);
    // Slots past the end of the stored list keep the channels they have on a first launch.
    for (int i = 3; i < 8; ++i) {
        EXPECT_EQ(h.slot(i).pluginID.get(), "");
        EXPECT_EQ(h.slot(i).channel.get(), i + 1);
    }
}

TEST_F(HostStartup, onlyTheFirstEightOfTenRecordsAreUsed) {
    std::vector<SlotConfig> ten(10);
    // The channels run from 16 down to 7. No slot's value equals its default i + 1, and had the
    // last eight records been used, slot 0 would have 14 instead of 16.
    for (int i = 0; i < 10; ++i)
        ten[size_t(i)].channel = 16 - i;
    prefs.setData("slots", bytesOf(encodeSlotConfigs(ten)));
    auto& h = make();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(h.slot(i).channel.get(), 16 - i);
}

TEST_F(HostStartup, unreadableSlotsFallBackToTheOlderSingleSlotKeys) {
    // This is valid JSON of the wrong shape, so the whole list is refused and the older keys are
    // read. They describe one slot, which becomes slot 0.
    prefs.setData("slots", bytesOf("{\"not\":\"an array\"}"));
    prefs.setString("plugin", idOf(piano));
    prefs.setInt("midiChannel", 5);
    auto& h = make();
    EXPECT_EQ(h.slot(0).pluginID.get(), idOf(piano));
    EXPECT_EQ(h.slot(0).channel.get(), 5);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(h.slot(i).pluginID.get(), "");
        EXPECT_EQ(h.slot(i).channel.get(), i + 1);
    }
}

TEST_F(HostStartup, bufferIsTakenOnlyWhenItIsOneOfTheOfferedSizes) {
    // A size that is not offered gives the default 256 and not the nearest size: 0 is far closer
    // to 16, which is accepted.
    for (auto [stored, expected] : {std::pair{300, 256}, {1024, 1024}, {16, 16}, {0, 256}}) {
        prefs.setInt("buffer", stored);
        EXPECT_EQ(make().bufferSize.get(), expected) << stored;
    }
}

TEST_F(HostStartup, storedVolumeIsRestored) {
    prefs.setDouble("volume", 0.25);
    EXPECT_FLOAT_EQ(make().masterVolume.get(), 0.25f);
}

TEST_F(HostStartup, storedValuesOutsideTheirDomainOrOfTheWrongKindAreClampedOrAbsent) {
    struct Case {
        const char* what;
        PreferenceValue volume;
        float expected;
    };
    // Numbers are clamped to the range 0 to 1, and a whole number counts as a number. Text and
    // data cannot be read as a volume, so they give the default 0.8. The text "nan" belongs with
    // these, since a NaN let through would pass ordinary range comparisons unnoticed.
    const Case cases[] = {
        {"too loud", 5.0, 1.f},
        {"negative", -2.0, 0.f},
        {"a word", std::string("loud"), 0.8f},
        {"not a number", std::string("nan"), 0.8f},
        {"data", Bytes{1, 2}, 0.8f},
        {"an integer", std::int64_t(1), 1.f},
    };
    for (const auto& c : cases) {
        prefs.setValue("volume", c.volume);
        EXPECT_FLOAT_EQ(make().masterVolume.get(), c.expected) << c.what;
    }
    prefs.setValue("kbdEnabled", std::string("maybe"));
    prefs.setValue("activeSetup", std::string("first"));
    // Place 0 gets a name on purpose. If the word "first" were read as 0, setup 0 would then be
    // restored and the check below would fail.
    ASSERT_TRUE(writeSetup(dir.path(), 0, {"Jazz", {}}));
    auto& h = make();
    EXPECT_TRUE(h.keyboard().keyboardEnabled.get());
    EXPECT_FALSE(h.activeSetup.get());
}

TEST_F(HostStartup, aStoredSlotLevelBeyondTheSliderIsClampedWithALine) {
    // Written out as JSON by hand to put a level in the store that lies beyond the slider's top of
    // +12 dB.
    prefs.setData("slots", bytesOf(R"([{"pluginID":"","channel":1,"gainDb":200,"muted":false}])"));
    auto& h = make();
    EXPECT_EQ(h.slot(0).gainDb.get(), 12.f);
    // The log line must name both the preference key and the field, so that a reader can find the
    // value that was changed.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("slots") != std::string::npos && l.find("gainDb") != std::string::npos;
    }));
}

TEST_F(HostStartup, activeSetupIsRestoredOnlyWhenItsPlaceHasAName) {
    prefs.setInt("activeSetup", 3);
    {
        auto& h = make();
        // Place 3 has no setup file yet, so the stored number is dropped and the selection stays
        // at the first place.
        EXPECT_FALSE(h.activeSetup.get());
        EXPECT_EQ(h.selectedSetup.get(), 0);
    }
    SetupFile named{"Live set", {}};
    ASSERT_TRUE(writeSetup(dir.path(), 3, named));
    auto& h = make();
    EXPECT_EQ(h.activeSetup.get(), 3);
    EXPECT_EQ(h.selectedSetup.get(), 3);
    // A restored setup starts as unmodified, even though the slots are not compared with it here.
    EXPECT_FALSE(h.setupModified.get());
    // The slots come from "slots", not from the setup.
    EXPECT_EQ(h.slot(0).pluginID.get(), "");

    // No place 10 has a name, while place 3 still has one, so the number itself must be refused.
    prefs.setInt("activeSetup", 10);
    EXPECT_FALSE(make().activeSetup.get());
}

TEST_F(HostStartup, quittingWhileRunningSavesSoundsAndConfigurationAndExitsWithZero) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    startAndLoad();
    ASSERT_NE(sineIn(0), nullptr);
    // Gives the instrument a sound of its own before the quit saves it.
    sineIn(0)->setLevel(0.125);

    h.quit();
    EXPECT_EQ(exitStatus, 0);
    // File names count slots from 1, so slot 0 is saved as slot-1.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "slot-1.plist"));
    EXPECT_GE(prefs.flushes, 1);
    // Quitting unloads nothing.
    EXPECT_TRUE(h.slot(0).unit());
    auto configs = decodeSlotConfigs([&] {
        auto d = *prefs.data("slots");
        return std::string(d.begin(), d.end());
    }());
    ASSERT_TRUE(configs);
    EXPECT_EQ((*configs)[0].pluginID, idOf(piano));
}

TEST_F(HostStartup, staleTemporaryFilesOfOurOwnNamingAreRemovedAtStartUp) {
    const auto setups = setupFolder(dir.path());
    // The folder has to exist before touch runs, because opening a file does not create its
    // directory and setting the time of a missing file throws.
    std::filesystem::create_directories(setups);
    auto touch = [](const std::filesystem::path& path, bool old) {
        std::ofstream(path) << "partial";
        if (old) {
            std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                       std::chrono::hours(1));
        }
    };
    // These match in full: a leading dot, a known file name, and a suffix of six characters. They
    // are also an hour old.
    const std::filesystem::path removed[] = {setups / ".zestaw-01.json.Ab12Cd",
                                             setups / ".zestaw-10.json.x9Y8z7",
                                             dir.path() / ".slot-3.plist.q1w2e3"};
    const std::filesystem::path kept[] = {
        setups / ".zestaw-01.json.Zz99Zz", // fresh: another Tessiro may be writing it
        setups / ".notes.txt.abcdef",      // not ours
        setups / ".zestaw-01.json.toolong7", setups / "zestaw-02.json",
        dir.path() / ".slot-9.plist.q1w2e3", // no such slot
    };
    for (const auto& p : removed)
        touch(p, true);
    // All but the fresh file are made old, so age cannot be what saves them. Each of those has to
    // be kept because of its name.
    for (const auto& p : kept)
        touch(p, p.filename() != ".zestaw-01.json.Zz99Zz");
    make();
    for (const auto& p : removed)
        EXPECT_FALSE(std::filesystem::exists(p)) << p;
    for (const auto& p : kept)
        EXPECT_TRUE(std::filesystem::exists(p)) << p;
}
