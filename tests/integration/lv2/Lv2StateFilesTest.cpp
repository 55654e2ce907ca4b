/*
 * Checks how a sampler's state carries the files it uses. fullState names a file by its full path,
 * while fullStateWithFiles, with its flag set, copies the file into a folder under the data
 * folder, names it relative to that folder and records the folder under filesKey. The tests move
 * the data folder, restore states in new instances and see which file is found, and they alter
 * states to see them refused. The data folder belongs to the shared host's world, so the fixture
 * sets it for each test and puts the old one back.
 */
#include "backends/bridge/BridgeInstance.h"
#include "backends/lv2/Lv2World.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "support/TempFolder.h"
#include "util/AtomicFile.h"
#include "util/Diagnostics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

using namespace tessiro;
using namespace tessiro::test;

namespace {

const std::string setupFolder = "Zestawy/zestaw-01/slot-1";

// The shared host's plug-ins keep their states' files under a data folder of the test's own.
class Lv2StateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        sample = (root / "samples" / "a440.wav").string();
        std::filesystem::create_directories(root / "samples");
        writeSineWav(sample, 440, 1.0);
        useDataFolder(root / "data");
    }
    void TearDown() override { useDataFolder(before); }

    // A test may call this several times: an empty before marks the first call, so the folder kept
    // for TearDown is the original and not one of the test's own. The world's mutex is held during
    // the change because the host is shared.
    void useDataFolder(const std::filesystem::path& folder) {
        Lv2World& world = *sharedHost().world();
        std::lock_guard lock(world.mutex());
        if (before.empty()) before = world.dataFolder();
        world.setDataFolder(folder);
    }

    // Returns a sampler that already sounds the file. It uses EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    std::unique_ptr<Lv2Instance> samplerPlaying(const std::string& file) {
        auto instance = createInstance(samplerUri);
        openEditor(*instance);
        EXPECT_TRUE(instance->editor()->setFileParameter(samplerFileUri, file));
        EXPECT_TRUE(renderUntil(*instance, [&] { return soundsMiddleC(*instance); }))
            << "the sample never arrived";
        return instance;
    }

    // A new instance given the state: the file it then plays, as it answers.
    std::string fileAfterRestore(const PlistDictionary& state, std::string expected) {
        auto instance = createInstance(samplerUri);
        PluginEditor* editor = instance->editor();
        instance->setFullState(state);
        // The result is ignored on purpose: after a time-out the value shown by then is returned,
        // and the caller's comparison reports it.
        renderUntil(*instance,
                    [&] { return editor->fileParameterValue(samplerFileUri) == expected; });
        return editor->fileParameterValue(samplerFileUri);
    }

    // Whether a new instance refuses the state as damaged (and keeps its own sound).
    static bool refused(const PlistDictionary& state) {
        bool damaged = false;
        // A refusal is recognised by the text of the diagnostic line, so this search has to change
        // together with that message.
        setDiagnosticSinkForTesting([&](std::string_view line) {
            damaged |= line.find("stan uszkodzony") != std::string_view::npos;
        });
        // The temporary instance is gone at the end of this statement, before the sink that refers
        // to damaged is removed.
        createInstance(samplerUri)->setFullState(state);
        setDiagnosticSinkForTesting({});
        return damaged;
    }

    // Gives an empty string both for a missing key and for a value that is not a string.
    static std::string text(const PlistDictionary& state, const char* key) {
        auto found = state.find(key);
        const std::string* value =
            found == state.end() ? nullptr : found->second.get<std::string>();
        return value ? *value : std::string();
    }

    TempFolder root;
    std::string sample;
    std::filesystem::path before;
};

} // namespace

TEST_F(Lv2StateFiles, aSetupsSamplerStateFindsItsSampleFromACopyOfTheDataFolderElsewhere) {
    auto playing = samplerPlaying(sample);
    auto state = playing->fullStateWithFiles({setupFolder, true});
    ASSERT_TRUE(state);
    EXPECT_EQ(text(*state, Lv2Instance::filesKey), setupFolder);
    const std::string stateText = text(*state, Lv2Instance::stateKey);
    EXPECT_NE(stateText.find("<a440.wav>"), std::string::npos) << stateText;
    EXPECT_EQ(stateText.find(root.path().string()), std::string::npos) << "no full path";

    const auto copied = root / "data" / setupFolder / "a440.wav";
    EXPECT_FALSE(std::filesystem::is_symlink(copied)) << "a file of its own, not a link";
    EXPECT_EQ(readWholeFile(copied), readWholeFile(sample));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(copied.parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a440.wav"}) << "lilv's bundle files are gone";

    // Another computer: the data folder elsewhere, the original sample and folder gone.
    std::filesystem::copy(root / "data", root / "elsewhere",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(root / "data");
    // With the originals gone, the copy under elsewhere is the one place left where the sample can
    // be found.
    std::filesystem::remove_all(root / "samples");
    useDataFolder(root / "elsewhere");
    const std::string moved = (root / "elsewhere" / setupFolder / "a440.wav").string();
    EXPECT_EQ(fileAfterRestore(*state, moved), moved);

    auto restored = createInstance(samplerUri);
    restored->setFullState(*state);
    ASSERT_TRUE(renderUntil(*restored, [&] { return soundsMiddleC(*restored); }));
    EXPECT_NEAR(pitchOf(*restored, 60), 440, 3);
    // Saved into the same folder again, it is the same state: nothing new to copy.
    EXPECT_EQ(restored->fullStateWithFiles({setupFolder, true}), state);
    // The sample already lies in the given folder, so it keeps its relative name even when files
    // are not gathered.
    EXPECT_EQ(restored->fullStateWithFiles({setupFolder, false}), state);
}

TEST_F(Lv2StateFiles, aStateWithoutFilesOrAFolderOutsideTheDataFolderIsFullStateUnchanged) {
    auto synth = createInstance(testSynthUri);
    ASSERT_TRUE(synth->setControlValue("level", 0.25f));
    // A short render lets the new level pass through a cycle before the states are taken.
    renderSeconds(*synth, 0.01);
    EXPECT_EQ(synth->fullStateWithFiles({setupFolder, true}), synth->fullState());
    EXPECT_FALSE(std::filesystem::exists(root / "data")) << "no folder for a state without files";

    auto playing = samplerPlaying(sample);
    // Besides absolute, empty and upward paths, a/./b is turned down although it stays inside: a
    // folder with dot parts is not accepted in any form.
    for (const char* outside : {"../outside", "/tmp/outside", "Zestawy/../../x", "", "a/./b"}) {
        EXPECT_EQ(playing->fullStateWithFiles({outside, true}), playing->fullState()) << outside;
    }
    // A slot's own state keeps a file from elsewhere by its full path, as before.
    EXPECT_EQ(playing->fullStateWithFiles({"lv2-files/slot-1", false}), playing->fullState());
    // From root/data, ../outside would be root/outside and Zestawy/../../x would be root/x.
    EXPECT_FALSE(std::filesystem::exists(root / "outside"));
    EXPECT_FALSE(std::filesystem::exists(root / "x"));
}

// The autosave takes every state each second; one taken again must still follow each change.
TEST_F(Lv2StateFiles, aStateTakenAgainWithoutGatheringFollowsEveryChange) {
    // The flag is false: files from elsewhere are named in the state, not copied.
    const StateFilesFolder own{"lv2-files/slot-1", false};
    auto synth = createInstance(testSynthUri);
    ASSERT_TRUE(synth->setControlValue("level", 0.25f));
    renderSeconds(*synth, 0.01);
    const auto first = synth->fullStateWithFiles(own);
    EXPECT_EQ(synth->fullStateWithFiles(own), first);
    ASSERT_TRUE(synth->setControlValue("level", 0.5f));
    renderSeconds(*synth, 0.01);
    EXPECT_NE(synth->fullStateWithFiles(own), first);
    EXPECT_EQ(synth->fullStateWithFiles(own), synth->fullState());
    // A plug-in without a state of its own is taken again only after a control moved; a
    // restore moves them too.
    synth->setFullState(*first);
    EXPECT_EQ(synth->fullStateWithFiles(own), first);
    EXPECT_EQ(synth->fullState(), first);

    auto playing = samplerPlaying(sample);
    const auto earlier = playing->fullStateWithFiles(own);
    ASSERT_TRUE(earlier);
    const std::string other = (root / "samples" / "b880.wav").string();
    writeSineWav(other, 880, 1.0);
    // The state has to follow a change made inside the plug-in as well, where no control value
    // moves.
    ASSERT_TRUE(playing->editor()->setFileParameter(samplerFileUri, other));
    // The sampler names the file it plays once it has loaded it.
    ASSERT_TRUE(renderUntil(*playing, [&] {
        return text(*playing->fullState(), Lv2Instance::stateKey).find("b880.wav") !=
               std::string::npos;
    }));
    const auto after = playing->fullStateWithFiles(own);
    ASSERT_TRUE(after);
    // The state taken earlier is a copy of its own and still names the first sample.
    EXPECT_EQ(text(*earlier, Lv2Instance::stateKey).find("b880.wav"), std::string::npos);
    EXPECT_NE(text(*after, Lv2Instance::stateKey).find("b880.wav"), std::string::npos);
    EXPECT_EQ(playing->fullStateWithFiles(own), after);
}

TEST_F(Lv2StateFiles, aStateWhoseFilesFolderOrReferencesLeaveTheFolderIsRefused) {
    auto playing = samplerPlaying(sample);
    auto state = *playing->fullStateWithFiles({setupFolder, true});
    const std::string portable = text(state, Lv2Instance::stateKey);
    std::filesystem::create_directories(root / "data" / "Zestawy");
    // From the slot's folder, ../../secret.wav is exactly this file. Since it exists, a state that
    // refers to it is refused for leaving the folder and not for a missing file.
    writeSineWav((root / "data" / "Zestawy" / "secret.wav").string(), 880, 0.5);

    struct Case {
        const char* why;
        std::string folder;
        std::string from, to; // in the state's text
    };
    // The first folder leads back to the right place and is refused for its dots alone. %2E is an
    // escaped dot, so the check has to see through the escape. The last case brings its own @base,
    // which would make later relative references start at the root of the file system.
    for (const Case& c : {
             Case{"a folder upwards", "Zestawy/../Zestawy/zestaw-01/slot-1", "", ""},
             Case{"an absolute folder", (root / "data" / setupFolder).string(), "", ""},
             Case{"a reference upwards", setupFolder, "<a440.wav>", "<../../secret.wav>"},
             Case{"escaped dots", setupFolder, "<a440.wav>", "<%2E%2E/%2e%2e/secret.wav>"},
             Case{"a base of its own", setupFolder, "<a440.wav>",
                  "<a440.wav> .\n@base <file:///> .\n<urn:x> <urn:y> <etc/passwd>"},
         }) {
        PlistDictionary bad = state;
        bad[Lv2Instance::filesKey] = PlistValue(c.folder);
        std::string changed = portable;
        // The text must contain from: if find returned npos, replace would throw.
        if (!c.from.empty()) changed.replace(changed.find(c.from), c.from.size(), c.to);
        bad[Lv2Instance::stateKey] = PlistValue(changed);
        EXPECT_TRUE(refused(bad)) << c.why;
    }
    // Without its folder the relative reference is not taken either.
    PlistDictionary withoutFolder = state;
    withoutFolder.erase(Lv2Instance::filesKey);
    EXPECT_TRUE(refused(withoutFolder));
    // The unaltered state is accepted, which shows that the refusals above come from the changes.
    EXPECT_FALSE(refused(state));
    // Today's states name their files by full path, and still do.
    EXPECT_EQ(fileAfterRestore(*playing->fullState(), sample), sample);
}

TEST_F(Lv2StateFiles, aPlugInInItsOwnProcessKeepsTheSameFilesInTheSameFolder) {
    auto playing = samplerPlaying(sample);
    // The last argument asks for a process of its own, so this instance is used through
    // PluginInstance and not as an Lv2Instance.
    auto created = instantiate(sharedHost(), samplerUri, testRate, true);
    ASSERT_TRUE(created.instance) << created.error.value_or("");
    PluginInstance& bridged = *created.instance;
    // This state names the original sample by its full path, so the other process can load it
    // before it gathers the file.
    bridged.setFullState(*playing->fullState());
    auto state = bridged.fullStateWithFiles({setupFolder, true});
    ASSERT_TRUE(state);
    EXPECT_EQ(text(*state, Lv2Instance::filesKey), setupFolder);
    EXPECT_EQ(readWholeFile(root / "data" / setupFolder / "a440.wav"), readWholeFile(sample));

    // A rename leaves nothing at the old place, so a path remembered from before would lead
    // nowhere.
    std::filesystem::rename(root / "data", root / "elsewhere");
    std::filesystem::remove_all(root / "samples");
    useDataFolder(root / "elsewhere");
    auto again = instantiate(sharedHost(), samplerUri, testRate, true);
    ASSERT_TRUE(again.instance);
    again.instance->setFullState(*state);
    const std::string moved = (root / "elsewhere" / setupFolder / "a440.wav").string();
    // fullState writes full paths, so its text shows where the relative reference was resolved.
    auto named = again.instance->fullState();
    ASSERT_TRUE(named);
    EXPECT_NE(text(*named, Lv2Instance::stateKey).find(moved), std::string::npos)
        << "the bridge found the file where the data folder is now";
}
