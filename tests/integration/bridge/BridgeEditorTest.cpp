/*
 * Drives LV2 plug-ins that run in a bridge process through their editor, and compares them with
 * the same plug-in loaded in this process or with known values. An edit shows in the editor at
 * once but reaches the bridge later, so tests render until nothing is underway before they compare
 * sound. Some tests kill the bridge and restart it to see that edits outlive it. The last one
 * feeds hand-written payloads straight to the reply readers, with no bridge running.
 */
#include "backends/bridge/BridgeEditor.h"
#include "backends/bridge/BridgeProtocol.h"
#include "backends/lv2/Lv2World.h"
#include "integration/bridge/BridgeTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <mutex>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Port indices of the test synth: two controls that the tests set, and an output that reports the
// block length the plug-in was told.
constexpr std::uint32_t levelPort = 3;
constexpr std::uint32_t tuningPort = 4;
constexpr std::uint32_t seenNominalPort = 14;

// A bridge that could not be created comes back as null, for the caller's assertion to report.
std::unique_ptr<BridgeInstance> patientBridge(const std::string& uri) {
    auto remote = bridged(uri);
    if (remote) remote->setDeadlineShare(patientShare);
    return remote;
}

// Renders until the editor shows `value` for the port, with nothing of the user's still on
// its way to the bridge.
bool showsSettled(PluginInstance& instance, std::uint32_t port, float value) {
    // The value alone would prove nothing, because the editor echoes an edit before the bridge has
    // it. A missing editor counts as not settled yet.
    return renderUntil(instance, [&] {
        auto* editor = dynamic_cast<BridgeEditor*>(instance.editor());
        return editor && !editor->changesUnderway() && editor->parameterValue(port) == value;
    });
}

double levelOfNote(PluginInstance& instance) {
    noteOn(instance, 69);
    const std::vector<float> out = renderSeconds(instance, 0.1);
    noteOff(instance, 69);
    renderSeconds(instance, 0.6); // the release passes
    // Measuring starts at 2400, so the onset of the note stays out of the level.
    return rms(out, 2400, 4800);
}

void expectSameDescription(const std::vector<ParameterInfo>& remote,
                           const std::vector<ParameterInfo>& local) {
    // The sizes must agree before the loop, which indexes both lists by the length of the local
    // one.
    ASSERT_EQ(remote.size(), local.size());
    for (std::size_t i = 0; i < local.size(); ++i) {
        SCOPED_TRACE(local[i].symbol);
        EXPECT_EQ(remote[i].index, local[i].index);
        EXPECT_EQ(remote[i].name, local[i].name);
        EXPECT_EQ(remote[i].unit, local[i].unit);
        EXPECT_EQ(remote[i].minimum, local[i].minimum);
        EXPECT_EQ(remote[i].maximum, local[i].maximum);
        // Numbers are compared exactly, without tolerance: crossing to the bridge and back must
        // not alter them.
        EXPECT_EQ(remote[i].defaultValue, local[i].defaultValue);
        EXPECT_EQ(remote[i].toggle, local[i].toggle);
        EXPECT_EQ(remote[i].choices.size(), local[i].choices.size());
    }
}

} // namespace

TEST(BridgeEditor, offersWhatTheInProcessEditorOffersAndItsChangesReachTheSoundAndTheState) {
    auto local = createInstance(testSynthUri);
    auto remote = patientBridge(testSynthUri);
    ASSERT_TRUE(local && remote);
    PluginEditor* editor = remote->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->hasOwnView());
    EXPECT_TRUE(editor->canSavePresets());
    // The editor in this process is the reference, so the lists are not spelled out here.
    expectSameDescription(editor->parameters(), local->editor()->parameters());
    expectSameDescription(editor->outputs(), local->editor()->outputs());
    EXPECT_EQ(editor->outputs().size(), 6u);
    EXPECT_TRUE(showsSettled(*remote, levelPort, 0.5f)) << "the instance's value when it opens";

    // Taken before the edits, so that the check below counts just these two; the one cut to its
    // range counts as well.
    const std::uint64_t edits = remote->soundEdits();
    editor->setParameter(levelPort, 0.125f);
    editor->setParameter(tuningPort, 500.0f); // past its range
    EXPECT_EQ(editor->parameterValue(levelPort), 0.125f) << "shown at once";
    // 500 is cut to the port's maximum of 100 in what the editor shows, and below also in what the
    // bridge settles on.
    EXPECT_EQ(editor->parameterValue(tuningPort), 100.0f);
    EXPECT_EQ(remote->soundEdits(), edits + 2);
    ASSERT_TRUE(showsSettled(*remote, levelPort, 0.125f));
    ASSERT_TRUE(showsSettled(*remote, tuningPort, 100.0f));

    // An instance left at the opening level of 0.5 gives the contrast: 0.5 is four times 0.125, so
    // asking for more than three times the loudness leaves some margin.
    auto untouched = createInstance(testSynthUri);
    local->setControlValue("level", 0.125f);
    local->setControlValue("tuning", 100.0f);
    const double heard = levelOfNote(*remote);
    EXPECT_NEAR(heard, levelOfNote(*local), heard * 0.02);
    EXPECT_GT(levelOfNote(*untouched), heard * 3);
    EXPECT_EQ(remote->fullState(), local->fullState()) << "the change is part of the sound";
}

TEST(BridgeEditor, outputPortsShowTheNominalBlockLengthItWasCreatedWithAndThenTold) {
    // The host's length must be set before the instance is created, as this is the value it starts
    // with. It goes back to the maximum before the assertion, so a failed start does not leave 128
    // on the shared host.
    sharedHost().setNominalFramesToRender(128);
    auto remote = patientBridge(testSynthUri);
    sharedHost().setNominalFramesToRender(maximumFramesToRender);
    ASSERT_TRUE(remote);
    EXPECT_TRUE(showsSettled(*remote, seenNominalPort, 128.0f));
    remote->setNominalFramesToRender(256);
    EXPECT_TRUE(showsSettled(*remote, seenNominalPort, 256.0f))
        << "told through the options interface";
    // A length beyond the maximum must reach the plug-in as the maximum.
    remote->setNominalFramesToRender(100000);
    EXPECT_TRUE(showsSettled(*remote, seenNominalPort, float(maximumFramesToRender)));
}

TEST(BridgeEditor, changesNotYetFetchedSurviveACrashAndARestart) {
    auto remote = patientBridge(testSynthUri);
    ASSERT_TRUE(remote);
    Failures failures;
    failures.watch(*remote);
    // This state still has the old level, so after the restart 0.125 can come back only if the
    // edit is kept separately and applied on top.
    ASSERT_TRUE(remote->fullState()); // the last sound known before the edit
    PluginEditor* editor = remote->editor();
    editor->setParameter(levelPort, 0.125f);
    ASSERT_TRUE(showsSettled(*remote, levelPort, 0.125f));
    const double edited = levelOfNote(*remote);

    // Kept to prove that a new process answers after the restart.
    pid_t first = remote->processId();
    kill(first, SIGKILL);
    // The crash has to be noticed before a restart is asked for.
    ASSERT_TRUE(failures.waitFor(1));
    ASSERT_TRUE(restartAndWait(*remote));
    EXPECT_NE(remote->processId(), first);
    EXPECT_TRUE(showsSettled(*remote, levelPort, 0.125f));
    EXPECT_NEAR(levelOfNote(*remote), edited, edited * 0.02);
    auto state = remote->fullState();
    // Without this check, two absent states would compare as equal.
    ASSERT_TRUE(state);
    auto local = createInstance(testSynthUri);
    local->setControlValue("level", 0.125f);
    EXPECT_EQ(state, local->fullState());
}

TEST(BridgeEditor, aPresetSavedFromTheBridgeIsListedAndChoosingItSetsItsValues) {
    TempFolder folder;
    Lv2World& world = *sharedHost().world();
    std::filesystem::path before;
    {
        // The world belongs to the shared host, so its preset folder is swapped under the world's
        // mutex and the earlier one kept to be put back.
        std::lock_guard lock(world.mutex());
        before = world.presetFolder();
        world.setPresetFolder(folder / "lv2");
    }
    auto remote = patientBridge(testSynthUri);
    ASSERT_TRUE(remote);
    PluginEditor* editor = remote->editor();
    editor->setParameter(tuningPort, 25.0f);
    const auto error = editor->savePreset("Stage / lead");
    {
        std::lock_guard lock(world.mutex());
        world.setPresetFolder(before);
    }
    EXPECT_EQ(error, std::nullopt);
    // On disk the run " / " becomes a single underscore, so the slash makes no extra folder, while
    // the list still gives the name as it was typed.
    EXPECT_TRUE(
        std::filesystem::exists(folder / "lv2" / "Test_Synth_Stage_lead.lv2" / "Stage_lead.ttl"));
    std::vector<PresetInfo> presets = editor->presets();
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].name, "Stage / lead");

    // Moves the tuning away from the saved 25 and waits until that has settled, so its return can
    // come only from the preset.
    editor->setParameter(tuningPort, 0.0f);
    ASSERT_TRUE(showsSettled(*remote, tuningPort, 0.0f));
    EXPECT_TRUE(editor->applyPreset(presets[0].uri));
    EXPECT_TRUE(showsSettled(*remote, tuningPort, 25.0f));
}

TEST(BridgeEditor, aSamplersFileGoesToTheBridgeAndItsAnswerIsShown) {
    TempFolder folder;
    const std::string sample = (folder / "c4.wav").string();
    writeSineWav(sample, 261.63, 0.5);
    auto remote = patientBridge(samplerUri);
    ASSERT_TRUE(remote);
    PluginEditor* editor = remote->editor();
    ASSERT_EQ(editor->fileParameters().size(), 1u);
    EXPECT_EQ(editor->fileParameterValue(samplerFileUri), "");
    // Both refusals happen before a file is set: first a parameter the plug-in does not have, then
    // a path of 5000 characters.
    EXPECT_FALSE(editor->setFileParameter("urn:tessiro:not-a-parameter", sample));
    EXPECT_FALSE(editor->setFileParameter(samplerFileUri, std::string(5000, 'a')));
    ASSERT_TRUE(editor->setFileParameter(samplerFileUri, sample));
    // Heard rather than asked: the right pitch shows that the sampler has really loaded the file.
    EXPECT_TRUE(renderUntil(*remote, [&] { return soundsMiddleC(*remote); }));

    // A bridge started anew asks the plug-in, which tells its file again.
    Failures failures;
    failures.watch(*remote);
    kill(remote->processId(), SIGKILL);
    ASSERT_TRUE(failures.waitFor(1));
    ASSERT_TRUE(restartAndWait(*remote));
    EXPECT_TRUE(renderUntil(*remote, [&] { return soundsMiddleC(*remote); }))
        << "the file sent after the last sound was fetched";
    // The editor pointer was taken before the kill and is used again here: it belongs to the
    // instance, not to the process that died.
    EXPECT_EQ(editor->fileParameterValue(samplerFileUri), sample);
}

TEST(BridgeEditor, answersFromTheBridgeAreCheckedBeforeTheyAreShown) {
    using bridge::PayloadWriter;
    // One file parameter is declared, which makes one the most entries an answer may hold.
    const std::vector<FileParameterInfo> files{{samplerFileUri, "Sample", {"wav"}}};
    struct Case {
        const char* what;
        std::function<void(PayloadWriter&)> write;
        bool accepted;
    };
    const Case cases[] = {
        {"one known file",
         [](PayloadWriter& w) {
             w.u32(1);
             w.text(samplerFileUri);
             w.text("/tmp/a.wav");
         },
         true},
        {"none", [](PayloadWriter& w) { w.u32(0); }, true},
        {"empty", [](PayloadWriter&) {}, false},
        {"more than the plug-in takes",
         [](PayloadWriter& w) {
             // Each entry is well formed by itself, so only the count of two can get this refused.
             w.u32(2);
             for (int i = 0; i < 2; ++i) {
                 w.text(samplerFileUri);
                 w.text("/tmp/a.wav");
             }
         },
         false},
        {"a parameter it does not have",
         [](PayloadWriter& w) {
             w.u32(1);
             w.text("urn:other");
             w.text("/tmp/a.wav");
         },
         false},
        {"a path cut short",
         [](PayloadWriter& w) {
             w.u32(1);
             w.text(samplerFileUri);
             // Stands where the path's length belongs and promises 100 bytes that do not follow.
             w.u32(100);
         },
         false},
        {"a path with a NUL",
         [](PayloadWriter& w) {
             w.u32(1);
             w.text(samplerFileUri);
             // The explicit length of 8 keeps the NUL and the b after it; without it the string
             // would end at "/tmp/a".
             w.text(std::string("/tmp/a\0b", 8));
         },
         false},
        {"a path too long",
         [](PayloadWriter& w) {
             w.u32(1);
             w.text(samplerFileUri);
             // One byte over the limit, to test the boundary itself.
             w.text(std::string(bridge::maxPathBytes + 1, 'a'));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PayloadWriter writer;
        c.write(writer);
        // A count of zero is a valid answer with no files, while a payload without even a count is
        // refused.
        EXPECT_EQ(BridgeEditor::readFiles(writer.take(), files).has_value(), c.accepted);
    }

    const std::filesystem::path folder = "/home/user/.lv2";
    struct Saved {
        std::uint32_t ok;
        std::string file;
        bool accepted;
    };
    // A good answer reports success and names a .ttl file inside a .lv2 folder directly below the
    // preset folder. The third path begins with the right text, but its two ".." steps lead to
    // /home/user/.bashrc.lv2, outside that folder.
    const Saved saved[] = {
        {1, "/home/user/.lv2/Synth_Lead.lv2/Lead.ttl", true},
        {0, "/home/user/.lv2/Synth_Lead.lv2/Lead.ttl", false},
        {1, "/home/user/.lv2/Synth_Lead.lv2/../../.bashrc.lv2/x.ttl", false},
        {1, "/etc/Synth_Lead.lv2/Lead.ttl", false},
        {1, "/home/user/.lv2/Lead.ttl", false},
        {1, "/home/user/.lv2/Synth_Lead.lv2/Lead.so", false},
    };
    for (const Saved& s : saved) {
        SCOPED_TRACE(s.file);
        PayloadWriter writer;
        writer.u32(s.ok);
        writer.text(s.file);
        EXPECT_EQ(BridgeEditor::readSavedPreset(writer.take(), folder).has_value(), s.accepted);
    }
    PayloadWriter trailing;
    trailing.u32(1);
    trailing.text("/home/user/.lv2/Synth_Lead.lv2/Lead.ttl");
    // A slash at the end of the folder must not change the outcome for a path that is accepted
    // without it.
    EXPECT_TRUE(BridgeEditor::readSavedPreset(trailing.take(), "/home/user/.lv2/"));
}
