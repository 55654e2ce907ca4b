/*
 * Checks that an instance's full state carries its sound into another instance, and that unusable
 * state changes nothing audible. Instances are compared by playing the same phrase on each and
 * comparing the rendered samples, so a comparison holds only if both have had the same treatment
 * beforehand. The last test looks at the saved text instead, while a second thread keeps rendering
 * the same instance.
 */
#include "integration/lv2/Lv2TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// One short phrase from silence: what the instance sounds like now.
std::vector<float> phrase(Lv2Instance& instance) {
    // At 48000 frames per second the held part is 9600 samples and the tail 4800, so callers can
    // treat indices below 9600 as the sounding note. The note-off goes in between the two renders,
    // which is why they are separate calls.
    noteOn(instance, 64, 100);
    std::vector<float> sound = renderSeconds(instance, 0.2);
    noteOff(instance, 64);
    std::vector<float> tail = renderSeconds(instance, 0.1);
    sound.insert(sound.end(), tail.begin(), tail.end());
    return sound;
}

// Must return void, since a failing ASSERT_TRUE returns from the enclosing function without a
// value. That leaves only this helper; the calling test goes on.
void changeSound(Lv2Instance& instance) {
    ASSERT_TRUE(instance.setControlValue("waveform", 1));
    ASSERT_TRUE(instance.setControlValue("level", 0.9f));
    ASSERT_TRUE(instance.setControlValue("tuning", 50));
}

} // namespace

TEST(Lv2State, aFreshInstanceGivenTheFullStateSoundsLikeTheChangedOne) {
    auto changed = createInstance(testSynthUri);
    ASSERT_TRUE(changed);
    changeSound(*changed);
    std::optional<PlistDictionary> state = changed->fullState();
    ASSERT_TRUE(state);
    // The lookup yields a pointer to the string, so it is checked for null before the next line
    // dereferences it.
    ASSERT_TRUE(state->at("lv2uri").get<std::string>());
    EXPECT_EQ(*state->at("lv2uri").get<std::string>(), testSynthUri);
    ASSERT_TRUE(state->at("lv2state").get<std::string>());

    // Three fresh instances: one gets the changes directly, one gets them through the state, and
    // one stays at its defaults.
    auto reference = createInstance(testSynthUri);
    auto plain = createInstance(testSynthUri);
    auto restored = createInstance(testSynthUri);
    ASSERT_TRUE(reference && plain && restored);
    changeSound(*reference);
    restored->setFullState(*state);

    EXPECT_EQ(restored->controlValue("waveform"), 1.0f);
    EXPECT_EQ(restored->controlValue("tuning"), 50.0f);
    std::vector<float> expected = phrase(*reference);
    EXPECT_EQ(phrase(*restored), expected);
    // Without this check the equality above would also hold if neither the controls nor the state
    // had any effect on the sound.
    EXPECT_NE(phrase(*plain), expected);
}

TEST(Lv2State, restoresIntoAnInstanceThatHasBeenPlaying) {
    auto changed = createInstance(testSynthUri);
    auto reference = createInstance(testSynthUri);
    auto playing = createInstance(testSynthUri);
    ASSERT_TRUE(changed && reference && playing);
    changeSound(*changed);
    changeSound(*reference);
    // The samples are discarded. Together with the next line this gives the instance 1.3 seconds
    // of playing before the restore.
    phrase(*playing);
    renderSeconds(*playing, 1.0);
    // A change still queued for the playing instance is outdated by the restored sound.
    ASSERT_TRUE(playing->setControlValue("level", 0.1f));
    playing->setFullState(*changed->fullState());
    EXPECT_EQ(playing->controlValue("level"), 0.9f);

    // The comparison window, samples 2400 to 9600, skips the first 50 ms and ends where the phrase
    // releases its note.
    std::vector<float> expected = phrase(*reference);
    std::vector<float> sound = phrase(*playing);
    // The level glides from where it was, so compare once it has settled.
    EXPECT_NEAR(rms(sound, 2400, 9600), rms(expected, 2400, 9600),
                0.01 * rms(expected, 2400, 9600));
    // Tuning 50 counts as cents: note 64 is about 329.6 Hz, and 50 cents up is about 339.3 Hz. The
    // shift of nearly 10 Hz is well above the tolerance of 2 Hz, so an unrestored tuning fails
    // here.
    EXPECT_NEAR(fundamentalFrequency(sound, 2400, 4096, testRate),
                noteFrequency(64) * std::pow(2.0, 50 / 1200.0), 2.0);
}

TEST(Lv2State, aStateOfAnotherPlugInOrADamagedOneLeavesTheDefaultSound) {
    auto piano = createInstance(ePianoUri);
    auto changed = createInstance(testSynthUri);
    ASSERT_TRUE(piano && changed);
    changeSound(*changed);
    // Copies the string, because the dictionary it is read from is a temporary that is gone at the
    // end of the statement.
    const std::string pianoText = *piano->fullState()->at("lv2state").get<std::string>();
    const std::string synthText = *changed->fullState()->at("lv2state").get<std::string>();

    struct Case {
        const char* what;
        PlistDictionary state;
    };
    // Each entry breaks the state in one way. Where the plug-in name is right, the text has to be
    // turned down on its own account; where the name is missing, the text is the intact one.
    const Case cases[] = {
        {"another plug-in's state", *piano->fullState()},
        {"another plug-in's text under our name",
         {{"lv2uri", testSynthUri}, {"lv2state", pianoText}}},
        {"a cut-off text",
         {{"lv2uri", testSynthUri}, {"lv2state", synthText.substr(0, synthText.size() / 2)}}},
        {"no text at all", {{"lv2uri", testSynthUri}, {"lv2state", "]]] not turtle {{"}}},
        {"Turtle without a preset",
         {{"lv2uri", testSynthUri}, {"lv2state", "<urn:a> <urn:b> <urn:c> ."}}},
        {"an empty text", {{"lv2uri", testSynthUri}, {"lv2state", ""}}},
        {"a number for the text", {{"lv2uri", testSynthUri}, {"lv2state", 42}}},
        {"no plug-in name", {{"lv2state", synthText}}},
        {"an empty dictionary", {}},
    };
    auto plain = createInstance(testSynthUri);
    ASSERT_TRUE(plain);
    const std::vector<float> defaultSound = phrase(*plain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new instance for each case, so that it has the same history as the one that gave the
        // default sound and nothing carries over from the case before.
        auto instance = createInstance(testSynthUri);
        ASSERT_TRUE(instance);
        instance->setFullState(c.state);
        EXPECT_EQ(phrase(*instance), defaultSound);
    }
}

TEST(Lv2State, workScheduledWhileSavingRunsOnTheSavingThreadNotThroughTheRenderRing) {
    auto instance = createInstance(workerProbeUri);
    ASSERT_TRUE(instance);
    std::vector<float> left(64), right(64);
    // Renders alongside, so that the render thread's ring is in use while the state is saved.
    std::atomic<bool> done{false};
    // Between here and the join there must be no ASSERT: returning early would destroy a joinable
    // thread, which terminates the program.
    std::thread renderThread([&] {
        while (!done.load())
            instance->render(64, left.data(), right.data());
    });
    std::optional<PlistDictionary> state;
    // Twenty saves give the two threads many chances to coincide; only the last result is
    // examined.
    for (int i = 0; i < 20; ++i)
        state = instance->fullState();
    done.store(true);
    renderThread.join();
    ASSERT_TRUE(state);
    const std::string* text = state->at(Lv2Instance::stateKey).get<std::string>();
    ASSERT_TRUE(text);
    // Matches the end of a property's URI followed by its quoted value, so the rest of the URI
    // does not matter. The whole text is printed on failure.
    EXPECT_NE(text->find("workedDuringSave> \"1\""), std::string::npos) << *text;
}
