/*
 * Plays real MIDI from a JACK test keyboard into a host and judges the result by the samples a
 * second JACK client records from its output. Two tests hold a chord on the pedal, start a fresh
 * recording and then trigger a panic, so sample positions count from just before it. The third
 * teaches a controller to a slot's level and compares tone strengths before and after it moves. In
 * each test the plug-ins are put into their slots before playing starts, and notes follow only
 * after that.
 */
#include "backends/lv2/Lv2Instance.h"
#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"

#include <algorithm>
#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// -90 dBFS.
constexpr float silence = 3.1623e-5f;
// Counted at 48 kHz, the same rate at which the 24000 frames awaited below make half a second.
constexpr std::size_t framesIn100ms = 4800;

class HostJackPanic : public HostJackFixture {
protected:
    HostJackPanic() { plugins = &sharedHost(); }

    // Gives null for an empty slot or a unit of another kind. The bare pointer does not keep the
    // instance alive.
    Lv2Instance* lv2In(int slot) {
        return dynamic_cast<Lv2Instance*>(host->slot(slot).unit().get());
    }

    // Plays a chord with the pedal down and lets go of the keys: only the pedal holds them.
    void chordOnThePedal(JackTestClient& keys) {
        // The pedal goes down in a send of its own, ahead of the notes; were it to arrive after
        // the key releases, nothing would hold the chord. A failed ASSERT leaves only this helper,
        // not the test that called it.
        ASSERT_GE(keys.sendMidi({{0, 0, {0xB0, 64, 127}}}).frameTime, 0);
        ASSERT_GE(keys.sendMidi({{0, 0, {0x90, 57, 110}}, {0, 1, {0x90, 64, 110}}}).frameTime, 0);
        ASSERT_GE(keys.sendMidi({{0, 0, {0x80, 57, 0}}, {0, 1, {0x80, 64, 0}}}).frameTime, 0);
    }

    // The loudest sample on the first channel from `from` on, in the half second recorded.
    float loudestFrom(JackTestClient& device, std::size_t from) {
        // On a timeout the test is already marked as failed here, so a short recording that yields
        // a peak of 0 cannot pass as silence.
        EXPECT_TRUE(loop().waitUntil([&] { return device.recordedFrames() >= 24000; }));
        const auto sound = device.recorded(0);
        float peak = 0;
        for (std::size_t i = from; i < sound.size(); ++i)
            peak = std::max(peak, std::fabs(sound[i]));
        return peak;
    }
};

} // namespace

TEST_F(HostJackPanic, onePanicSilencesSustainedNotesOnMdaEPianoAndTheTestSynthWithin100ms) {
    auto speakers = makeSpeakers();
    auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
    auto& h = make();
    usePlugin(0, ePianoUri, 0);
    usePlugin(1, testSynthUri, 0);
    ASSERT_TRUE(startPlaying(*keys, *speakers));

    chordOnThePedal(*keys);
    auto before = listen(*speakers, 0.3);
    // Without proof that the chord is heard, the silence check below would also pass on a host
    // that never played.
    ASSERT_GT(*std::max_element(before.begin(), before.end()), 0.01f) << "the chord sounds";

    // Restarting before the panic makes the 100 ms run from slightly before it, so the limit is
    // never more generous than its name.
    speakers->restartRecording();
    h.panic();
    EXPECT_LT(loudestFrom(*speakers, framesIn100ms), silence);
    const auto lines = diagnosticLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Panika: ", 0) == 0; }));
}

TEST_F(HostJackPanic, aSecondPanicSilencesAPluginThatIgnoresTheMessagesAndKeepsItsSettings) {
    auto speakers = makeSpeakers();
    auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
    auto& h = make();
    usePlugin(0, testSynthUri, 0);
    ASSERT_TRUE(startPlaying(*keys, *speakers));
    Lv2Instance* synth = lv2In(0);
    ASSERT_TRUE(synth);
    // With this control at 1 the synth keeps sounding through the first panic, which the check
    // after it confirms.
    ASSERT_TRUE(synth->setControlValue("stuck", 1));
    ASSERT_TRUE(synth->setControlValue("level", 0.3f));

    chordOnThePedal(*keys);
    ASSERT_TRUE(loop().waitUntil([&] { return h.slot(0).meter.level.get() > 0; }));

    // This recording must still be loud past 100 ms, otherwise the second panic would have nothing
    // left to prove.
    speakers->restartRecording();
    h.panic();
    EXPECT_GT(loudestFrom(*speakers, framesIn100ms), 0.01f) << "it ignores the first panic";
    ASSERT_TRUE(loop().waitUntil([&] { return h.slot(0).meter.level.get() > 0; }));

    speakers->restartRecording();
    h.panic(); // well within 2 s of the first
    EXPECT_LT(loudestFrom(*speakers, framesIn100ms), silence);
    // Compared exactly, as the value must be left untouched rather than set again to something
    // close.
    EXPECT_EQ(synth->controlValue("level"), 0.3f) << "its settings stay";
    EXPECT_EQ(synth->controlValue("stuck"), 1.0f);

    // And it plays again.
    ASSERT_GE(keys->sendMidi({{0, 0, {0x90, 60, 100}}}).frameTime, 0);
    auto again = listen(*speakers, 0.3);
    EXPECT_GT(*std::max_element(again.begin(), again.end()), 0.01f);
}

TEST_F(HostJackPanic, aLearnedControllerSetsSlotOnesLevelAtTheOutputAndSurvivesRelaunch) {
    auto speakers = makeSpeakers();
    auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
    auto& h = make();
    usePlugin(0, testSynthUri, 0);
    ASSERT_TRUE(startPlaying(*keys, *speakers));

    const ControlTargetRef level1{ControlTarget::slotLevel, 0};
    h.midiLearn().startLearning(level1);
    // This message only teaches the binding. The wait below is needed because it reaches the host
    // through JACK, not by a direct call.
    ASSERT_GE(keys->sendMidi({{0, 0, {0xB0, 7, 98}}}).frameTime, 0);
    ASSERT_TRUE(loop().waitUntil([&] { return h.midiLearn().sourceOf(level1).has_value(); }));
    EXPECT_EQ(h.midiLearn().sourceOf(level1)->sourceUID, sourceUID(keys->name()));

    ASSERT_TRUE(deliverNote(*keys, {0x90, 69, 100}));
    const double full = toneIn(listen(*speakers, 0.4), 440);
    ASSERT_GT(full, 0.05);

    // 0 dB stands at 97.7 of 127: 98 picks it up, 62 brings it to -14.6 dB.
    ASSERT_GE(keys->sendMidi({{0, 0, {0xB0, 7, 98}}}).frameTime, 0);
    ASSERT_GE(keys->sendMidi({{0, 0, {0xB0, 7, 62}}}).frameTime, 0);
    ASSERT_TRUE(loop().waitUntil([&] { return h.slot(0).gainDb.get() < -14; }));
    EXPECT_NEAR(h.slot(0).gainDb.get(), -14.6f, 0.05);
    const double lowered = toneIn(listen(*speakers, 0.4), 440);
    // A ratio cancels the synth's own loudness: -14.6 dB is a factor of about 0.186, whatever
    // `full` measured.
    EXPECT_NEAR(lowered / full, std::pow(10.0, -14.6 / 20), 0.03);

    // A second host stands for the relaunch, so the binding has to come from what the first one
    // stored.
    auto& again = make();
    EXPECT_EQ(again.midiLearn().sourceOf(level1),
              (std::optional<ControlSource>{{false, 7, 1, sourceUID(keys->name())}}));
}
