/*
 * Drives a plug-in through its PluginEditor: reading its controls, applying presets and setting a
 * value that must survive in the saved state. Presets are judged by rendered sound, the other
 * tests by the values the editor reports. Instances are made anew for each comparison, so nothing
 * carries over from an earlier note or edit.
 */
#include "integration/lv2/Lv2TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Points into the given list, which must outlive the result; null when no control has that symbol.
const ParameterInfo* parameter(const std::vector<ParameterInfo>& all, const std::string& symbol) {
    auto found = std::find_if(all.begin(), all.end(),
                              [&](const ParameterInfo& p) { return p.symbol == symbol; });
    return found == all.end() ? nullptr : &*found;
}

// Mean absolute difference per sample: {0, 1} against {0.5, 1} gives 0.5 / 2 = 0.25. The lower
// bound of 1 on the divisor makes empty input give 0 instead of dividing by zero.
double meanDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        sum += std::fabs(a[i] - b[i]);
    return sum / double(std::max<std::size_t>(1, a.size()));
}

// Renders the first 0.3 seconds of a held note; no note-off is sent, so the instance should not be
// used for a second comparison.
std::vector<float> note(PluginInstance& instance) {
    noteOn(instance, 64, 100);
    return renderSeconds(instance, 0.3);
}

} // namespace

TEST(Lv2Editor, describesEPianosControlsWithTheirRangesAndKinds) {
    auto instance = createInstance(ePianoUri);
    ASSERT_TRUE(instance);
    PluginEditor* editor = instance->editor();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->hasOwnView()) << "ePiano has no editor of its own";
    const std::vector<ParameterInfo> all = editor->parameters();
    ASSERT_EQ(all.size(), 12u);
    const ParameterInfo* overdrive = parameter(all, "overdrive");
    ASSERT_TRUE(overdrive);
    EXPECT_EQ(overdrive->name, "Overdrive");
    EXPECT_FLOAT_EQ(overdrive->minimum, 0.0f);
    EXPECT_FLOAT_EQ(overdrive->maximum, 1.0f);
    EXPECT_FALSE(overdrive->toggle);
    EXPECT_FLOAT_EQ(editor->parameterValue(overdrive->index), overdrive->defaultValue);
}

TEST(Lv2Editor, aPresetChangesTheSoundAndAnUnknownOneIsRefused) {
    auto instance = createInstance(ePianoUri);
    ASSERT_TRUE(instance);
    PluginEditor& editor = *instance->editor();
    const std::vector<PresetInfo> presets = editor.presets();
    ASSERT_GE(presets.size(), 2u);
    EXPECT_FALSE(editor.applyPreset("urn:tessiro:no-such-preset"));

    // Some preset other than the defaults must move the sound.
    double largest = 0;
    for (const PresetInfo& preset : presets) {
        auto tried = createInstance(ePianoUri);
        ASSERT_TRUE(tried->editor()->applyPreset(preset.uri)) << preset.name;
        // Both sides play the same note on new instances, so the preset is the only intended
        // difference. A single preset may equal the defaults, which is why only the largest
        // difference counts.
        largest = std::max(largest, meanDifference(note(*tried), note(*createInstance(ePianoUri))));
    }
    EXPECT_GT(largest, 1e-3);
}

TEST(Lv2Editor, anEditedValueIsPartOfTheFullStateAndComesBackInANewInstance) {
    auto instance = createInstance(ePianoUri);
    ASSERT_TRUE(instance);
    const std::vector<ParameterInfo> all = instance->editor()->parameters();
    const ParameterInfo* overdrive = parameter(all, "overdrive");
    ASSERT_TRUE(overdrive);
    instance->editor()->setParameter(overdrive->index, 0.8f);
    auto state = instance->fullState();
    ASSERT_TRUE(state);

    auto relaunched = createInstance(ePianoUri);
    relaunched->setFullState(*state);
    // The index found on the first instance is used on the second: both are the same plug-in, so
    // their controls are numbered alike.
    EXPECT_FLOAT_EQ(relaunched->editor()->parameterValue(overdrive->index), 0.8f);
}
