/*
 * Follows a sample file through the sampler plug-in: chosen in the editor, sent to the plug-in as
 * a message, heard as pitch, and kept in the instance's state and in saved presets. Requests and
 * answers travel while audio is rendered, so the tests call renderUntil before they look at a
 * result that depends on the plug-in. The tests without a fixture check the helpers beneath that
 * path: patch messages, file extensions and the names of preset bundles.
 */
#include "backends/lv2/Lv2Patch.h"
#include "backends/lv2/Lv2PresetSaving.h"
#include "backends/lv2/Lv2World.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <lv2/presets/presets.h>

#include <algorithm>
#include <fstream>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Gives each test a new sampler and a one-second 440 Hz sine on disk. The sampler does not know
// the file until a test hands it over, usually through giveSample.
class Lv2FileParameter : public ::testing::Test {
protected:
    void SetUp() override {
        sample = (folder / "a440.wav").string();
        writeSineWav(sample, 440, 1.0);
        instance = createInstance(samplerUri);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests may
        // use instance without checking it.
        ASSERT_TRUE(instance);
    }

    // Setting the parameter is no more than a request; the sample is in use once rendering makes
    // middle C sound. A failed ASSERT in here ends this helper, not the test that called it.
    void giveSample(Lv2Instance& to) {
        openEditor(to);
        ASSERT_TRUE(to.editor()->setFileParameter(samplerFileUri, sample));
        ASSERT_TRUE(renderUntil(to, [&] { return soundsMiddleC(to); }))
            << "the sample never arrived";
    }

    // Declared before the instance, so it is destroyed after it and the sample's folder outlives
    // the sampler.
    TempFolder folder;
    std::string sample;
    std::unique_ptr<Lv2Instance> instance;
};

} // namespace

TEST_F(Lv2FileParameter, theSamplersFileIsListedWithTheTypesItNames) {
    const std::vector<FileParameterInfo> files = instance->editor()->fileParameters();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].uri, samplerFileUri);
    EXPECT_EQ(files[0].label, "Sample");
    EXPECT_NE(std::find(files[0].extensions.begin(), files[0].extensions.end(), "wav"),
              files[0].extensions.end());
    EXPECT_TRUE(createInstance(ePianoUri)->editor()->fileParameters().empty());
    EXPECT_FALSE(instance->editor()->setFileParameter("urn:tessiro:no-such-parameter", sample));
}

TEST_F(Lv2FileParameter, aFileSentAsPatchSetPlaysAtPitchAndThePluginsAnswerIsShown) {
    EXPECT_EQ(instance->editor()->fileParameterValue(samplerFileUri), "");
    giveSample(*instance);
    EXPECT_EQ(instance->editor()->fileParameterValue(samplerFileUri), sample);
    // Note 60 plays the sample at its recorded pitch, so 440 Hz is expected there and not at note
    // 69; twelve semitones up, note 72 doubles it to 880 Hz.
    EXPECT_NEAR(pitchOf(*instance, 60), 440, 3);
    EXPECT_NEAR(pitchOf(*instance, 72), 880, 6);

    // A file it cannot read: it keeps its sample and says so in its answer.
    const std::string text = (folder / "notes.txt").string();
    std::ofstream(text) << "not a sound";
    ASSERT_TRUE(instance->editor()->setFileParameter(samplerFileUri, text));
    // The editor shows the requested path at once. It goes back to the old sample after rendering
    // has brought the plug-in's answer, which is why the next check has to render.
    EXPECT_EQ(instance->editor()->fileParameterValue(samplerFileUri), text);
    EXPECT_TRUE(renderUntil(*instance, [&] {
        return instance->editor()->fileParameterValue(samplerFileUri) == sample;
    }));
    EXPECT_NEAR(pitchOf(*instance, 60), 440, 3);
}

TEST_F(Lv2FileParameter, theFileIsPartOfTheSoundAndComesBackInANewInstance) {
    giveSample(*instance);
    auto state = instance->fullState();
    ASSERT_TRUE(state);

    auto relaunched = createInstance(samplerUri);
    PluginEditor* editor = relaunched->editor(); // open before the restore, as a window may be
    relaunched->setFullState(*state);
    EXPECT_TRUE(renderUntil(*relaunched, [&] {
        return editor->fileParameterValue(samplerFileUri) == sample;
    })) << "the restored file is shown";
    // Note 67 is seven semitones above the sample's own note 60: 440 * 2^(7/12) is about 659 Hz. A
    // pitch other than 440 also shows that the restored sample is transposed like a chosen one.
    EXPECT_NEAR(pitchOf(*relaunched, 67), 440 * std::pow(2.0, 7 / 12.0), 5);
}

TEST(Lv2Patch, patchSetOfAPathReadsBackAndOtherMessagesAreNotTakenForOne) {
    lv2Patch::Buffer buffer;
    // Spaces and letters outside ASCII must come back byte for byte.
    ASSERT_TRUE(lv2Patch::forgeSetPath(buffer, samplerFileUri, "/srv/kits/Ciepłe bębny.sf2"));
    auto read = lv2Patch::readSetPath(buffer.atom());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->property, samplerFileUri);
    EXPECT_EQ(read->path, "/srv/kits/Ciepłe bębny.sf2");

    // The same buffer is used again, so the Get message replaces the Set that was read above.
    lv2Patch::forgeGetAll(buffer);
    EXPECT_FALSE(lv2Patch::readSetPath(buffer.atom()));
    EXPECT_FALSE(lv2Patch::forgeSetPath(buffer, samplerFileUri, std::string(5000, 'x')))
        << "a path too long for one message is refused";
}

TEST(Lv2Patch, fileTypesStandForTheirExtensions) {
    struct Case {
        const char* types;
        std::vector<std::string> extensions;
    };
    // Case is ignored, spaces around an entry and a leading dot are dropped, and sf2 also brings
    // sf3. The types ir and cabsim yield a single wav between them, and entries with wildcards or
    // slashes yield nothing.
    for (const Case& c : {
             Case{"sf2", {"sf2", "sf3"}},
             Case{"sfz, SF2", {"sfz", "sf2", "sf3"}},
             Case{"ir,cabsim", {"wav"}},
             Case{".gig,wav", {"gig", "wav"}},
             Case{"a b*,../x,", {}},
             Case{"", {}},
         }) {
        EXPECT_EQ(lv2Patch::extensionsFor(c.types), c.extensions) << c.types;
    }
}

TEST(Lv2PresetSaving, presetNamesBecomeSafeFileNamesWhateverIsTyped) {
    struct Case {
        const char* typed;
        const char* safe;
    };
    // Polish letters lose their marks, other unusable characters become underscores, and none are
    // left at the start. A name of which nothing remains falls back to "preset".
    for (const Case& c : {
             Case{"Warm pad", "Warm_pad"},
             Case{"../../etc/passwd", "etc_passwd"},
             Case{"/", "preset"},
             Case{"", "preset"},
             Case{"Ciepłe Żółte", "Cieple_Zolte"},
             Case{"a\\b:c*d?e", "a_b_c_d_e"},
             Case{"日本", "preset"},
         }) {
        EXPECT_EQ(lv2PresetSaving::safeName(c.typed), c.safe) << c.typed;
    }
    // Long names are cut to 48 characters, which leaves room for the plug-in's name and the suffix
    // in the bundle's file name.
    EXPECT_EQ(lv2PresetSaving::safeName(std::string(300, 'a')).size(), 48u);
    EXPECT_EQ(lv2PresetSaving::bundleName("Test Sampler", "../x"), "Test_Sampler_x.lv2");
}

TEST_F(Lv2FileParameter, aSavedPresetIsAnOrdinaryBundleThatLilvListsForThePlugin) {
    Lv2World& world = *instance->world();
    // The preset folder belongs to the world and not to this instance, so the old one is kept here
    // and put back once the presets are saved.
    const std::filesystem::path before = world.presetFolder();
    world.setPresetFolder(folder / "lv2");
    giveSample(*instance);
    PluginEditor& editor = *instance->editor();
    // Both typed names come down to Warm_pad, yet they are different presets, so one bundle gets
    // the suffix -2. The third call repeats a name and replaces its bundle: three saves leave two
    // bundles.
    EXPECT_EQ(editor.savePreset("Warm ../../pad"), std::nullopt);
    EXPECT_EQ(editor.savePreset("Warm pad"), std::nullopt) << "same file name, other preset";
    EXPECT_EQ(editor.savePreset("Warm pad"), std::nullopt) << "saved again: replaced";
    world.setPresetFolder(before);

    std::vector<std::string> bundles;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "lv2"))
        bundles.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no fixed order.
    std::sort(bundles.begin(), bundles.end());
    EXPECT_EQ(bundles, (std::vector<std::string>{"Test_Sampler_Warm_pad-2.lv2",
                                                 "Test_Sampler_Warm_pad.lv2"}));
    EXPECT_FALSE(std::filesystem::exists(folder / "pad"));

    // The list shows the names as typed, not the file names made from them, and the editor that
    // saved the presets lists them without being opened again.
    std::vector<std::string> names;
    for (const PresetInfo& preset : editor.presets())
        names.push_back(preset.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Warm ../../pad", "Warm pad"}));

    // A program of its own that reads the folder as a place of LV2 bundles finds them too.
    LilvWorld* other = lilv_world_new();
    // The preset bundles just refer to the sampler by its URI; the plug-in's own description has
    // to be on the search path too, or the lookup below finds no plug-in.
    const std::string searched = (folder / "lv2").string() + ":" + TESSIRO_LV2_DIR;
    LilvNode* path = lilv_new_string(other, searched.c_str());
    // Has to come before lilv_world_load_all, which reads the path when it looks for bundles.
    lilv_world_set_option(other, LILV_OPTION_LV2_PATH, path);
    lilv_world_load_all(other);
    LilvNode* uri = lilv_new_uri(other, samplerUri);
    LilvNode* presetClass = lilv_new_uri(other, LV2_PRESETS__Preset);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(other), uri);
    ASSERT_TRUE(plugin);
    // Finds resources of the preset class that say they apply to this plug-in; the returned
    // collection belongs to the caller.
    LilvNodes* related = lilv_plugin_get_related(plugin, presetClass);
    EXPECT_EQ(lilv_nodes_size(related), 2u);
    lilv_nodes_free(related);
    // Nodes must be freed before the world they were made in.
    for (LilvNode* node : {path, uri, presetClass})
        lilv_node_free(node);
    lilv_world_free(other);
}

namespace {

// The preset whose name is `name`, chosen in the instance's editor.
bool choosePreset(Lv2Instance& instance, const std::string& name) {
    for (const PresetInfo& preset : instance.editor()->presets()) {
        if (preset.name == name) return instance.editor()->applyPreset(preset.uri);
    }
    // Records a failure without leaving the function, which has to return a bool; the caller's
    // ASSERT then ends the test.
    ADD_FAILURE() << "no preset named " << name;
    return false;
}

} // namespace

TEST_F(Lv2FileParameter, aPresetWithAFileGivesTheSamplerThatFile) {
    // Saved here after the file was chosen, then chosen in a fresh instance.
    Lv2World& world = *instance->world();
    const std::filesystem::path before = world.presetFolder();
    world.setPresetFolder(folder / "lv2");
    giveSample(*instance);
    EXPECT_EQ(instance->editor()->savePreset("Sine A"), std::nullopt);
    world.setPresetFolder(before);
    EXPECT_TRUE(std::filesystem::exists(sample)) << "saving a preset leaves the file alone";
    auto fresh = createInstance(samplerUri);
    openEditor(*fresh);
    // Read after the editor is open and right before the preset is chosen, so that a rise comes
    // from the preset.
    const std::uint64_t edits = fresh->soundEdits();
    ASSERT_TRUE(choosePreset(*fresh, "Sine A"));
    EXPECT_GT(fresh->soundEdits(), edits) << "a preset changes the sound kept for the slot";
    // The bundle links to the file, as other hosts' presets do.
    EXPECT_TRUE(renderUntil(*fresh, [&] {
        // With an error code, equivalent returns false instead of throwing while the shown value
        // is still empty or names no file. Files are compared instead of path texts because the
        // value may be the link inside the bundle.
        std::error_code missing;
        return std::filesystem::equivalent(fresh->editor()->fileParameterValue(samplerFileUri),
                                           sample, missing);
    })) << "the preset's file is shown";
    EXPECT_NEAR(pitchOf(*fresh, 60), 440, 3);

    // An ordinary bundle as plug-ins and other programs ship them: the file beside the preset.
    const std::filesystem::path bundle = folder / "shipped" / "sampler-presets.lv2";
    std::filesystem::create_directories(bundle);
    writeSineWav((bundle / "low.wav").string(), 220, 1.0);
    // The manifest just announces the preset and points to low.ttl, which holds the label and the
    // state.
    std::ofstream(bundle / "manifest.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "<low.ttl> a pset:Preset ; lv2:appliesTo <urn:tessiro:test-sampler> ;\n"
           "    rdfs:seeAlso <low.ttl> .\n";
    // The relative reference <low.wav> is resolved against this file's own place, so it means the
    // sound in the same bundle.
    std::ofstream(bundle / "low.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "<> a pset:Preset ; lv2:appliesTo <urn:tessiro:test-sampler> ;\n"
           "    rdfs:label \"Low sine\" ;\n"
           "    state:state [ <urn:tessiro:test-sampler#sample> <low.wav> ] .\n";
    // A host takes its search path when it is made, so this one is built after the bundle has been
    // written. Being declared before created, it also outlives the instance.
    Lv2PluginHost host(testLv2Path() + ":" + (folder / "shipped").string());
    Created created = instantiate(host, samplerUri);
    ASSERT_TRUE(created.instance);
    auto& shipped = static_cast<Lv2Instance&>(*created.instance);
    ASSERT_TRUE(choosePreset(shipped, "Low sine"));
    ASSERT_TRUE(renderUntil(shipped, [&] { return soundsMiddleC(shipped); }));
    // 220 Hz can come from the bundle's low.wav alone, as the fixture's sample would give 440 Hz
    // here.
    EXPECT_NEAR(pitchOf(shipped, 60), 220, 2);
    EXPECT_EQ(shipped.editor()->fileParameterValue(samplerFileUri), (bundle / "low.wav").string());
}
