/*
 * Checks how a learned MIDI controller drives a plug-in parameter, from the plain arithmetic
 * between travel and value up to a running host. The host tests share one path: running() loads a
 * simulated instrument and gives it five parameters, learn() binds a controller to a target, and
 * play() sends one message through the audio cycle, the router and the main loop before the editor
 * is read. Stored mappings are checked in the raw preference text. running() has to come first,
 * because the editor belongs to the loaded instrument.
 */
#include "host/ParameterTravel.h"
#include "unit/support/HostFixture.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {

ParameterInfo parameter(std::uint32_t index, std::string name, float minimum, float maximum,
                        float defaultValue) {
    ParameterInfo p;
    p.index = index;
    p.name = std::move(name);
    p.minimum = minimum;
    p.maximum = maximum;
    p.defaultValue = defaultValue;
    return p;
}

// The position in this list and the parameter index differ: the travel test picks entries as
// all[0] to all[4], while the host tests address the same parameters as ports 3 to 7. Reordering
// or renumbering breaks one or the other.
std::vector<ParameterInfo> testParameters() {
    ParameterInfo level = parameter(3, "Level", 0, 1, 0.5f);
    ParameterInfo cutoff = parameter(4, "Cutoff", 20, 20000, 1000);
    cutoff.logarithmic = true;
    ParameterInfo wave = parameter(5, "Waveform", 0, 2, 0);
    wave.integer = true;
    ParameterInfo mode = parameter(6, "Mode", 0, 5, 0);
    // The values leave a gap between 1 and 5, so a mix-up of an entry's position with its value
    // shows: the third entry is at position 2 but has the value 5.
    mode.choices = {{0, "A"}, {1, "B"}, {5, "C"}};
    ParameterInfo bypass = parameter(7, "Bypass", 0, 1, 0);
    bypass.toggle = true;
    return {level, cutoff, wave, mode, bypass};
}

ControlTargetRef parameterTarget(int slot, std::uint32_t port) {
    return {ControlTarget::pluginParameter, slot, port};
}

class ParameterLearnHost : public HostFixture {
protected:
    TessiroManager& running() {
        auto& h = make();
        h.slot(0).setPluginID(idOf(piano));
        h.slot(0).setChannel(1);
        startAndLoad();
        // The instrument exists only once the slot has loaded, so the parameters are handed over
        // after startAndLoad().
        sineIn(0)->giveEditor(testParameters());
        return h;
    }

    SimEditor& editor() { return *sineIn(0)->simEditor(); }

    // Sends one message and lets its effect arrive: the cycle takes it in, drainRouter() passes on
    // what the router caught, and runPending() runs what that posted. A check made right after
    // play() relies on all three.
    void play(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        audio.runCycle(64, {{0, 1, status, data1, data2}});
        host->midi().drainRouter();
        loop.runPending();
    }

    // The controller is sent at 0, so a following step starts from a fader at the bottom of its
    // travel. The assertion shows that this single message ended the learning.
    void learn(ControlTargetRef target, std::uint8_t controller) {
        host->midiLearn().startLearning(target);
        play(0xB0, controller, 0);
        ASSERT_FALSE(host->midiLearn().learning.get());
    }

    // Gives the stored JSON as text, or an empty string when nothing is stored. A search for a
    // missing key therefore also succeeds when the whole preference is absent.
    std::string slotsPreference() const {
        auto data = prefs.data("slots");
        return data ? std::string(data->begin(), data->end()) : std::string();
    }
};

} // namespace

TEST(ParameterTravel, aControlsPlaceAlongItsTravelAndTheValueThereAgreeWithItsSlider) {
    const auto all = testParameters();
    struct Case {
        const char* what;
        // A reference into the parameter list, which must outlive the table of cases.
        const ParameterInfo& parameter;
        double share;
        float value;
        // Differs from share where the value snaps to a step: 0.74 of an integer range 0 to 2 is
        // 1.48, which becomes 1, and 1 lies at 0.5 of the travel.
        double backShare;
    };
    // On the logarithmic travel from 20 to 20000, the middle is 20 × √1000 = 632.456. The
    // enumeration spreads its three entries evenly, so 0.7 × 2 = 1.4 picks entry 1, and the top
    // gives the last entry's value, 5.
    const Case cases[] = {
        {"linear: a slider position", all[0], 0.3333, 0.333f, 0.333},
        {"log: the middle is the geometric mean", all[1], 0.5, 632.456f, 0.5},
        {"log: the ends", all[1], 1.0, 20000.0f, 1.0},
        {"integer: whole steps", all[2], 0.74, 1.0f, 0.5},
        {"integer: the top", all[2], 0.76, 2.0f, 1.0},
        {"enumeration: the entries in order", all[3], 0.7, 1.0f, 0.5},
        {"enumeration: the last entry", all[3], 1.0, 5.0f, 1.0},
        {"toggle: its ends", all[4], 0.6, 1.0f, 1.0},
    };
    for (const Case& c : cases) {
        const float value = ParameterTravel::valueAt(c.parameter, c.share);
        // The tolerance is relative plus a small absolute part, so it fits 20000 as well as values
        // near zero.
        EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-3 + 1e-4) << c.what;
        EXPECT_NEAR(ParameterTravel::share(c.parameter, value), c.backShare, 1e-3) << c.what;
    }
}

TEST_F(ParameterLearnHost, aFaderFollowsEachKindOfParameterOverItsTravelWithSoftTakeover) {
    auto& h = running();
    struct Step {
        int fader;
        float expected;
    };
    struct Case {
        std::uint32_t port;
        std::uint8_t controller;
        std::vector<Step> steps;
    };
    // The expected values follow a travel share rounded to thousandths. Fader 60 is 60/127 =
    // 0.4724; taken as 0.472, the cutoff is 20 × 1000^0.472, about 521.2, while the unrounded
    // share would give 522.8 and miss the tolerance. For the waveform, 40/127 × 2 = 0.63 rounds to
    // 1. Each row's steps depend on the ones before, since takeover needs the fader's previous
    // place.
    const Case cases[] = {
        // Level stands at 0.5 (63.5 of 127): below it nothing moves until the fader passes it.
        {3, 20, {{10, 0.5f}, {60, 0.5f}, {70, 0.551f}, {0, 0.0f}, {127, 1.0f}}},
        // Cutoff at 1000 Hz, 0.566 of its log travel: above it, then down past it.
        {4, 21, {{80, 1000.0f}, {60, 521.3f}, {127, 20000.0f}, {0, 20.0f}}},
        // Waveform at 0: a fader at 0 has it at once, then whole steps.
        {5, 22, {{0, 0.0f}, {64, 1.0f}, {127, 2.0f}, {40, 1.0f}}},
        // Mode's entries 0, 1, 5.
        {6, 23, {{127, 0.0f}, {0, 0.0f}, {70, 1.0f}, {127, 5.0f}}},
        // Bypass toggles on each press (crossing 64 upwards).
        {7, 24, {{100, 1.0f}, {120, 1.0f}, {10, 1.0f}, {64, 0.0f}}},
    };
    for (const Case& c : cases) {
        const ControlTargetRef target = parameterTarget(0, c.port);
        learn(target, c.controller);
        for (const Step& s : c.steps) {
            play(0xB0, c.controller, std::uint8_t(s.fader));
            EXPECT_NEAR(editor().parameterValue(c.port), s.expected,
                        std::fabs(s.expected) * 1e-3 + 1e-3)
                << "port " << c.port << ", fader at " << s.fader;
        }
    }
    // The mappings add up over the cases, one for each of the five ports.
    EXPECT_EQ(h.midiLearn().mappings.get().size(), 5u);
    for (const auto& m : sineIn(0)->receivedMidi())
        EXPECT_NE(m.bytes[0], 0xB0) << "the plug-in never sees a mapped controller";

    // Changed on screen (or by a preset): the fader waits to pick it up again.
    const ControlTargetRef level = parameterTarget(0, 3);
    // Fetches the list anew on each call, so the same lambda serves before and after each change.
    const auto waiting = [&] {
        const auto& list = h.midiLearn().waiting.get();
        return std::find(list.begin(), list.end(), level) != list.end();
    };
    EXPECT_FALSE(waiting());
    // The value is set on the editor itself, with no controller message. The fader was last at
    // 127, far from the new place of 0.2.
    editor().setParameter(3, 0.2f);
    h.midiLearn().takeFromRouter();
    EXPECT_TRUE(waiting());
    play(0xB0, 20, 100);
    EXPECT_FLOAT_EQ(editor().parameterValue(3), 0.2f);
    // Going from 100 to 26 is still above 25.4, yet it takes over: 26/127 is 0.205, close enough
    // to the current value.
    play(0xB0, 20, 26); // 0.2 is at 25.4
    EXPECT_NEAR(editor().parameterValue(3), 0.205f, 1e-3);
    EXPECT_FALSE(waiting());
}

TEST_F(ParameterLearnHost, mappingsTravelWithTheSlotsConfigurationAndItsSetups) {
    auto& h = running();
    const ControlTargetRef level = parameterTarget(0, 3);
    learn(level, 20);
    EXPECT_FALSE(prefs.contains("midiControls")) << "a plug-in's mappings live with its slot";
    // Matches the text exactly, so it depends on the order of the keys and on there being no
    // spaces.
    EXPECT_NE(slotsPreference().find(R"("parameterControls":[{"parameter":3,"controller":20)"),
              std::string::npos)
        << slotsPreference();
    EXPECT_EQ(h.slot(0).parameterControls.get(),
              (ParameterControls{{3, {false, 20, 1, std::nullopt}}}));

    // The answer is queued before the save, which asks for the setup's name.
    dialogs.nameAnswers.push_back("Gig");
    h.saveSelectedSetup();
    // Forgetting clears the slot and its preference but not the saved setup, which is what lets
    // the click below bring the mapping back.
    h.midiLearn().forget(level);
    EXPECT_TRUE(h.slot(0).parameterControls.get().empty());
    EXPECT_EQ(slotsPreference().find("parameterControls"), std::string::npos);

    h.setups().clickSetup(0);
    ASSERT_EQ(h.midiLearn().sourceOf(level), (ControlSource{false, 20, 1, std::nullopt}))
        << "recalled with the setup";
    // Level stands at 0.5, or 63.5 of 127, so 64 picks it up and 127 then takes it to the top.
    play(0xB0, 20, 64);
    play(0xB0, 20, 127);
    EXPECT_FLOAT_EQ(editor().parameterValue(3), 1.0f) << "and it works";

    // A relaunch reads it back with the slot.
    auto& again = make();
    EXPECT_EQ(again.midiLearn().sourceOf(level), (ControlSource{false, 20, 1, std::nullopt}));

    // Another instrument in the slot has other parameters.
    again.slot(0).setPluginID(idOf(organ));
    EXPECT_FALSE(again.midiLearn().sourceOf(level));
    EXPECT_EQ(slotsPreference().find("parameterControls"), std::string::npos);
}

TEST_F(ParameterLearnHost, aMappingSwitchesBetweenItsOwnInputAndAnyInput) {
    auto& h = running();
    const ControlTargetRef level = parameterTarget(0, 3);
    const ControlTargetRef mute = {ControlTarget::slotMute, 0};
    learn(level, 20);
    learn(mute, 21);

    // Restricted to an input the messages do not come from: they reach the plug-in instead.
    h.midiLearn().setSourceUID(level, 4242);
    h.midiLearn().setSourceUID(mute, 4242);
    EXPECT_NE(slotsPreference().find(R"("controller":20,"channel":1,"sourceUID":4242)"),
              std::string::npos);
    EXPECT_NE(prefs.string("midiControls").value_or("").find(R"("sourceUID":4242)"),
              std::string::npos);
    play(0xB0, 20, 64);
    play(0xB0, 20, 127);
    EXPECT_FLOAT_EQ(editor().parameterValue(3), 0.5f);
    const auto heard = sineIn(0)->receivedMidi();
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(),
                            [](const auto& m) { return m.bytes[0] == 0xB0 && m.bytes[1] == 20; }));

    // No identifier means any input, so the same two fader moves that did nothing above now work.
    h.midiLearn().setSourceUID(level, std::nullopt);
    EXPECT_EQ(h.midiLearn().sourceOf(level), (ControlSource{false, 20, 1, std::nullopt}));
    play(0xB0, 20, 64);
    play(0xB0, 20, 127);
    EXPECT_FLOAT_EQ(editor().parameterValue(3), 1.0f);

    // Two mappings of one and the same control cannot be: the other gives way.
    const ControlTargetRef cutoff = parameterTarget(0, 4);
    h.midiLearn().setSourceUID(level, 4242);
    learn(cutoff, 20);
    EXPECT_TRUE(h.midiLearn().sourceOf(level)) << "CC 20 from another input: both stay";
    // Widening level to any input makes it collide with cutoff on CC 20. The mapping just changed
    // wins and cutoff loses its own, which leaves level and mute.
    h.midiLearn().setSourceUID(level, std::nullopt);
    EXPECT_EQ(h.midiLearn().mappings.get().size(), 2u);
    EXPECT_FALSE(h.midiLearn().sourceOf(cutoff));
}
