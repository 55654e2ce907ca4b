#include "backends/lv2/Lv2World.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "support/TempFolder.h"
#include "util/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

using namespace tessiro;
using namespace tessiro::test;

namespace {

std::string stateText(PluginInstance& instance) {
    auto state = instance.fullState();
    auto found = state ? state->find(Lv2Instance::stateKey) : PlistDictionary::iterator{};
    return state && found != state->end() ? *found->second.get<std::string>() : std::string();
}

void useDataFolder(const std::filesystem::path& folder) {
    Lv2World& world = *sharedHost().world();
    std::lock_guard lock(world.mutex());
    world.setDataFolder(folder);
}

} // namespace

// samplv1 as Debian ships it, a real sampler that names its file in its state. It links Qt 6
// and shares the application of the test program. It does not always take a file it is given
// (it answers with the file but neither plays it nor keeps it in its state, in about a third
// of runs), so the test asks its state which file it has rather than listening.
TEST(Samplv1StateFiles, aSetupsSamplv1FindsItsSampleFromACopyOfTheDataFolderElsewhere) {
    const char* samplv1 = "http://samplv1.sourceforge.net/lv2";
    auto created = instantiate(sharedHost(), samplv1);
    if (!created.instance) GTEST_SKIP() << "samplv1 (samplv1-lv2) is not installed";
    auto& sampler = dynamic_cast<Lv2Instance&>(*created.instance);
    TempFolder root;
    std::filesystem::path before;
    {
        std::lock_guard lock(sampler.world()->mutex());
        before = sampler.world()->dataFolder();
    }
    useDataFolder(root / "data");
    std::filesystem::create_directories(root / "samples");
    const std::string sample = (root / "samples" / "a440.wav").string();
    writeSineWav(sample, 440, 1.0);
    std::string parameter;
    for (const FileParameterInfo& file : sampler.editor()->fileParameters()) {
        if (file.label == "P101 Sample File") parameter = file.uri;
    }
    ASSERT_FALSE(parameter.empty());
    openEditor(sampler);
    ASSERT_TRUE(sampler.editor()->setFileParameter(parameter, sample));
    if (!renderUntil(sampler,
                     [&] { return stateText(sampler).find("a440.wav") != std::string::npos; })) {
        useDataFolder(before);
        GTEST_SKIP() << "samplv1 did not take the file this time (its own fault, seen before)";
    }

    const std::string folder = "Zestawy/zestaw-01/slot-1";
    auto state = sampler.fullStateWithFiles({folder, true});
    ASSERT_TRUE(state);
    EXPECT_EQ(*state->at(Lv2Instance::filesKey).get<std::string>(), folder);
    EXPECT_EQ(state->at(Lv2Instance::stateKey).get<std::string>()->find(root.path().string()),
              std::string::npos);
    EXPECT_EQ(readWholeFile(root / "data" / folder / "a440.wav"), readWholeFile(sample));

    std::filesystem::rename(root / "data", root / "elsewhere");
    std::filesystem::remove_all(root / "samples");
    useDataFolder(root / "elsewhere");
    auto again = instantiate(sharedHost(), samplv1);
    ASSERT_TRUE(again.instance);
    auto& relaunched = dynamic_cast<Lv2Instance&>(*again.instance);
    relaunched.setFullState(*state);
    const std::string moved = (root / "elsewhere" / folder / "a440.wav").string();
    EXPECT_TRUE(renderUntil(relaunched, [&] {
        return stateText(relaunched).find(moved) != std::string::npos;
    })) << stateText(relaunched);
    useDataFolder(before);
}
