/*
 * Maps MIDI controls to the host's own controls and checks how they then act. A target is first
 * learned from one message; later messages that match go to the target and not to the plug-ins. A
 * fader has to reach the current value before it takes over, while a mute toggles once for each
 * press. The helpers send a message through a cycle, drain the router and run the loop, so a test
 * can check the result straight after play or learn.
 */
#include "unit/support/HostFixture.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Targets count slots from 0, while the names here count from 1.
const ControlTargetRef level2{ControlTarget::slotLevel, 1};
const ControlTargetRef mute1{ControlTarget::slotMute, 0};

class MidiLearnHost : public HostFixture {
protected:
    TessiroManager& running() {
        auto& h = make();
        h.slot(0).setPluginID(idOf(piano));
        h.slot(1).setPluginID(idOf(organ));
        // Slot 1 would listen on channel 2 by default. On channel 1 both slots hear the same
        // messages.
        h.slot(1).setChannel(1);
        startAndLoad();
        return h;
    }

    // A message from the driver, then what the host does with it.
    void play(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        audio.runCycle(64, {{0, 1, status, data1, data2}});
        // Drained outright, so that a quick run of messages does not have to wait out the time
        // between two wake-ups.
        host->midi().drainRouter();
        loop.runPending();
    }

    void learn(ControlTargetRef target, std::uint8_t status, std::uint8_t data1) {
        host->midiLearn().startLearning(target);
        // The value is 1, low enough to count as a released button if the learned control is a
        // controller.
        play(status, data1, 1);
        ASSERT_FALSE(host->midiLearn().learning.get());
    }

    bool waiting(ControlTargetRef target) {
        const auto& list = host->midiLearn().waiting.get();
        return std::find(list.begin(), list.end(), target) != list.end();
    }
};

} // namespace

TEST_F(MidiLearnHost, aLearnedFaderMovesTheLevelOverTheSlidersTravelAfterPickingItUp) {
    auto& h = running();
    learn(level2, 0xB0, 7);
    ASSERT_TRUE(prefs.contains("midiControls"));
    EXPECT_TRUE(waiting(level2));

    // 100/127 of the slider's travel (-40 to +12 dB).
    h.slot(1).setGainDb(float(-40 + 100 * 52.0 / 127));
    // Read back from the slot, in case the stored level is not exactly the 0.945 dB computed
    // above.
    const float start = h.slot(1).gainDb.get();
    struct Step {
        int fader;
        float expected;
    };
    const Step steps[] = {
        {20, start}, {60, start},  {97, start}, // below the value: nothing moves
        {101, 1.4f},                            // passed it: taken over
        {0, -40.0f}, {127, 12.0f}, {64, -13.8f},
    };
    // The order matters, since the fader keeps its state between steps. Position 97 is -0.28 dB,
    // still below the level; 101 is 1.35 dB and has passed it. From then on the level follows even
    // a jump from 0 to 127. The tolerance leaves room for levels rounded to a tenth of a decibel.
    for (const Step& s : steps) {
        play(0xB0, 7, std::uint8_t(s.fader));
        EXPECT_NEAR(h.slot(1).gainDb.get(), s.expected, 0.051) << "fader at " << s.fader;
    }
    EXPECT_FALSE(waiting(level2));
    for (const auto& m : sineIn(0)->receivedMidi())
        EXPECT_NE(m.bytes[0], 0xB0) << "the plug-ins never see the mapped controller";

    // A change on screen: the fader waits again until it comes near.
    h.slot(1).setGainDb(0);
    EXPECT_TRUE(waiting(level2));
    // Position 50 is about -19.5 dB, far from the 0 dB set on screen, so it must not move the
    // level.
    play(0xB0, 7, 50);
    EXPECT_EQ(h.slot(1).gainDb.get(), 0.0f);
    play(0xB0, 7, 98); // 0 dB is at 97.7
    EXPECT_NEAR(h.slot(1).gainDb.get(), 0.1f, 0.051);

    // Kept in the preferences: a relaunched host knows it and waits for pickup.
    auto& again = make();
    EXPECT_EQ(again.midiLearn().sourceOf(level2),
              (std::optional<ControlSource>{{false, 7, 1, std::nullopt}}))
        << "learned from an input without a known ID: any input";
    EXPECT_TRUE(waiting(level2));
}

TEST_F(MidiLearnHost, aNoteMappedToMuteTogglesOnPressOnlyAndForgettingRemovesTheMember) {
    auto& h = running();
    EXPECT_FALSE(prefs.contains("midiControls")) << "nothing stored while nothing is mapped";
    learn(mute1, 0x99, 36);
    play(0x89, 36, 0); // the release of the learning press
    EXPECT_FALSE(h.slot(0).muted.get());

    play(0x99, 36, 100);
    EXPECT_TRUE(h.slot(0).muted.get());
    play(0x89, 36, 0);
    EXPECT_TRUE(h.slot(0).muted.get()) << "a release does nothing";
    play(0x99, 36, 80);
    EXPECT_FALSE(h.slot(0).muted.get());

    // A controller toggles when it crosses 64 upwards.
    learn(mute1, 0xB0, 20);
    EXPECT_EQ(h.midiLearn().mappings.get().size(), 1u) << "one control per target";
    // The value 90 crosses 64 and mutes, and 100 stays above it and does nothing. Then 10 goes
    // back below, and 64 counts as a crossing again and unmutes.
    for (int v : {30, 90, 100, 10, 64})
        play(0xB0, 20, std::uint8_t(v));
    EXPECT_FALSE(h.slot(0).muted.get()) << "two presses: on, then off";

    h.midiLearn().forget(mute1);
    // With the last mapping gone the key itself is removed, and no empty list is left behind.
    EXPECT_FALSE(prefs.contains("midiControls"));
    // Going from 0 to 127 would be a full press if the mapping were still there.
    play(0xB0, 20, 0);
    play(0xB0, 20, 127);
    EXPECT_FALSE(h.slot(0).muted.get());
}

TEST_F(MidiLearnHost, buttonsRecallSetupsStartStopAndPanicLikeAClick) {
    auto& h = running();
    learn({ControlTarget::startStop, 0}, 0x90, 10);
    learn({ControlTarget::panic, 0}, 0x90, 11);
    // Clears any earlier lines, so that the count below covers this one press.
    lines.clear();
    play(0x90, 11, 100);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Panika", 0) == 0; }),
              1);
    play(0x90, 10, 100);
    // Ending up stopped also shows that the learning press did not act. Had it stopped the host,
    // this press would have started it again.
    EXPECT_FALSE(h.isRunning.get());
    h.midiLearn().cancelLearning();
}
