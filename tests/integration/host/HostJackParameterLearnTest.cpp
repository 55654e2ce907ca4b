/*
 * Teaches a MIDI fader to a plug-in parameter and follows it from the controller message to the
 * parameter value and on to the recorded tone. The single test measures the tone at a known level,
 * moves the fader, saves the setup, then undoes both binding and level so that the recall has
 * something to restore. Fader moves wait for the parameter to arrive before anything is recorded,
 * because MIDI reaches the plug-in asynchronously.
 */
#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"

#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// The test synth's "Level" port: its output's amplitude, 0-1.
constexpr std::uint32_t levelPort = 3;
const ControlTargetRef synthLevel{ControlTarget::pluginParameter, 0, levelPort};

class HostJackParameterLearn : public HostJackFixture {
protected:
    HostJackParameterLearn() { plugins = &sharedHost(); }

    // Without a unit or an editor it gives -1, which lies outside the port's 0-1 range, so a wait
    // for a real level cannot end by mistake.
    float level() {
        PluginEditor* editor = host->slot(0).unit() ? host->slot(0).unit()->editor() : nullptr;
        return editor ? editor->parameterValue(levelPort) : -1.0f;
    }

    // Moves the fader and waits until the plug-in's level has followed it there.
    void moveFader(JackTestClient& keys, std::uint8_t value, float expected) {
        // The expected level is value / 127: 16 gives 0.126, 64 gives 0.504 and 127 gives 1.
        ASSERT_GE(keys.sendMidi({{0, 0, {0xB0, 20, value}}}).frameTime, 0);
        ASSERT_TRUE(loop().waitUntil([&] { return std::fabs(level() - expected) < 1e-3f; }))
            << "fader at " << int(value) << ": level " << level();
    }
};

} // namespace

TEST_F(HostJackParameterLearn, aLearnedFaderChangesThePlugInsSoundAndComesBackWithItsSetup) {
    auto speakers = makeDevice(JackTestClient::uniqueName("speakers"), 2);
    auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
    // The output is chosen in the preferences before make(), so the host has it from the
    // beginning.
    prefs.setString("outputUID", speakers->name());
    auto& h = make();
    h.slot(0).setPluginID(idOfUri(testSynthUri));
    h.slot(0).setChannel(0);
    ASSERT_TRUE(startAndLoad());
    ASSERT_TRUE(loop().waitUntil([&] { return connectedToTessiro(*keys, "out"); }));
    settleMidiSetup(*speakers);
    // The later ratio divides by this 0.5, so the starting level has to be certain.
    ASSERT_FLOAT_EQ(level(), 0.5f);

    h.midiLearn().startLearning(synthLevel);
    ASSERT_GE(keys->sendMidi({{0, 0, {0xB0, 20, 64}}}).frameTime, 0);
    ASSERT_TRUE(loop().waitUntil([&] { return h.midiLearn().sourceOf(synthLevel).has_value(); }));

    ASSERT_TRUE(deliverNote(*keys, {0x90, 69, 100}));
    const double half = toneIn(listen(*speakers, 0.4), 440);
    ASSERT_GT(half, 0.02);

    // 64 picks the level up (0.504), 16 brings it to 0.126 of the slider's travel.
    moveFader(*keys, 64, 0.504f);
    moveFader(*keys, 16, 0.126f);
    const double low = toneIn(listen(*speakers, 0.4), 440);
    EXPECT_NEAR(low / half, 0.126 / 0.5, 0.03);

    // Saved with the setup; forgotten and moved on screen; recalled: back, and it works.
    h.selectedSetup.set(0);
    // The name is queued first because saving asks for it through the dialogs.
    dialogs.nameAnswers.push_back("Stage");
    h.saveSelectedSetup();
    h.midiLearn().forget(synthLevel);
    // 0.9 is far from the saved 0.126, so the wait after the recall cannot succeed on a level that
    // never changed.
    h.slot(0).unit()->editor()->setParameter(levelPort, 0.9f);
    ASSERT_FALSE(h.midiLearn().sourceOf(synthLevel));

    h.setups().clickSetup(0);
    ASSERT_EQ(h.midiLearn().sourceOf(synthLevel),
              (std::optional<ControlSource>{{false, 20, 1, sourceUID(keys->name())}}));
    ASSERT_TRUE(loop().waitUntil([&] { return std::fabs(level() - 0.126f) < 1e-3f; }))
        << "the setup's sound comes back with it: " << level();
    ASSERT_TRUE(deliverNote(*keys, {0x90, 69, 100}));
    // Sending 16 first meets the recalled level where it stands, so the fader takes hold before
    // the jump to 127.
    moveFader(*keys, 16, 0.126f);
    moveFader(*keys, 127, 1.0f);
    const double full = toneIn(listen(*speakers, 0.4), 440);
    // Full level over 0.126 is about 7.9, so a tolerance of 0.5 is roughly 6 percent.
    EXPECT_NEAR(full / low, 1.0 / 0.126, 0.5);
}
