#include "integration/lv2/Lv2TestSupport.h"
#include "support/Loudest.h"

#include "backends/lv2/Lv2OutputMix.h"

#include <lv2/port-groups/port-groups.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

using Port = Lv2OutputMix::Port;
using Route = Lv2OutputMix::Route;

constexpr const char* left = LV2_PORT_GROUPS__left;
constexpr const char* right = LV2_PORT_GROUPS__right;
constexpr const char* center = LV2_PORT_GROUPS__center;

} // namespace

TEST(Lv2Outputs, theMainGroupIsHeardAloneElseEveryOutputIsMixedDownToStereo) {
    struct Case {
        const char* what;
        std::vector<Port> outputs;
        std::string mainGroup;
        std::vector<Route> routes;
    };
    const Case cases[] = {
        {"no outputs", {}, "", {}},
        {"one output feeds both sides", {{"", ""}}, "", {{0, true, true}}},
        {"a plain pair", {{"", ""}, {"", ""}}, "", {{0, true, false}, {1, false, true}}},
        {"the main group by its designations",
         {{"g:aux", left}, {"g:aux", right}, {"g:main", right}, {"g:main", left}},
         "g:main",
         {{3, true, false}, {2, false, true}}},
        {"a main group without designations in port order",
         {{"", ""}, {"g:main", ""}, {"g:main", ""}},
         "g:main",
         {{1, true, false}, {2, false, true}}},
        {"a mono main group", {{"g:main", center}, {"g:aux", left}}, "g:main", {{0, true, true}}},
        {"a main group that no output names is no main group",
         {{"", ""}, {"", ""}, {"", ""}},
         "g:elsewhere",
         {{0, true, false}, {1, false, true}, {2, true, false}}},
        {"mixed down: named sides, mono, and loose outputs beside them mono too",
         {{"", ""},
          {"", ""},
          {"g:over", right},
          {"g:over", left},
          {"", ""},
          {"g:bell", ""},
          {"g:room", ""},
          {"g:room", ""},
          {"", center}},
         "",
         {{0, true, true},
          {1, true, true},
          {2, false, true},
          {3, true, false},
          {4, true, true},
          {5, true, true},
          {6, true, false},
          {7, false, true},
          {8, true, true}}},
        {"mixed down without named sides: loose outputs and a group's alternately",
         {{"", ""}, {"g:room", ""}, {"", ""}, {"g:room", ""}, {"", ""}},
         "",
         {{0, true, false},
          {1, true, false},
          {2, false, true},
          {3, false, true},
          {4, true, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lv2OutputMix::choose(c.outputs, c.mainGroup), c.routes);
    }
}

TEST(Lv2Outputs, aRealPlugInIsHeardThroughItsMainGroupOrAllItsOutputs) {
    struct Case {
        const char* uri;
        float left;
        float right;
    };
    const Case cases[] = {
        // Main group: "main_left" holds 8/64, "main_right" 4/64; the aux pair is not heard.
        {mainGroupUri, 8 / 64.0f, 4 / 64.0f},
        // Kick, snare and tom loose beside the named overheads, so in the middle, as the mono
        // bell; each overhead on its side.
        {multiOutUri, (1 + 2 + 8 + 16 + 32) / 64.0f, (1 + 2 + 4 + 16 + 32) / 64.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        auto instance = createInstance(c.uri);
        ASSERT_TRUE(instance);
        std::vector<float> rightSide;
        // Longer than one piece, so that the mix follows the pieces' offsets.
        auto leftSide = renderSeconds(*instance, 0.2, 6000, &rightSide);
        for (std::size_t i :
             {std::size_t{0}, std::size_t{4095}, std::size_t{4096}, leftSide.size() - 1}) {
            EXPECT_FLOAT_EQ(leftSide[i], c.left) << i;
            EXPECT_FLOAT_EQ(rightSide[i], c.right) << i;
        }
    }
}

namespace {

constexpr const char* avlMultiUri = "http://gareus.org/oss/lv2/avldrums#BlackPearlMulti";

} // namespace

// avldrums.lv2 (scripts/install-deps.sh): a kit with a mono output per drum, and named pairs
// for the cymbals and the percussion.
TEST(Lv2Outputs, avldrumsMultiKitIsHeardWholeEachDrumFromItsOwnOutput) {
    auto instance = createInstance(avlMultiUri);
    ASSERT_TRUE(instance) << "install avldrums.lv2 with scripts/install-deps.sh";
    const std::vector<Route> mixedDown = {{0, true, true},  {1, true, true},  {2, true, true},
                                          {3, true, true},  {4, true, true},  {5, true, false},
                                          {6, false, true}, {7, true, false}, {8, false, true}};
    EXPECT_EQ(instance->outputMix().routes(), mixedDown);

    // The kit reads its samples on its worker thread after it was created, and stays silent
    // until then: hit the kick until its output answers.
    int cycles = 0;
    ASSERT_TRUE(renderUntil(*instance, [&] {
        if (cycles++ % 64 == 0) noteOn(*instance, 36);
        const auto& kick = instance->lastOutputs()[0];
        return loudest({kick.begin(), kick.begin() + 256}) > 0.01;
    })) << "the kit never sounded";

    struct Case {
        int note;
        const char* drum;
        std::vector<std::size_t> outputs; // the ones that sound
    };
    // Kick and snare are the first two outputs; the hi-hat and the cymbals come from beyond
    // them. The crash rings longest, so it comes last.
    const Case cases[] = {
        {36, "kick", {0}},
        {38, "snare", {1}},
        {42, "hi-hat", {2}},
        {49, "crash", {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drum);
        renderSeconds(*instance, 3.0); // what rang before dies away
        noteOn(*instance, c.note);
        // One piece, so that each output's buffer holds the start of the hit.
        constexpr std::uint32_t piece = 3840;
        std::vector<float> right;
        std::vector<float> left = renderSeconds(*instance, piece / testRate, piece, &right);
        std::vector<std::size_t> sounding;
        const auto& outputs = instance->lastOutputs();
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            if (rms(outputs[k], 0, piece) > 0.002) sounding.push_back(k);
        }
        EXPECT_EQ(sounding, c.outputs);
        // Heard on both sides, and not clipped.
        std::vector<float> moreRight;
        std::vector<float> moreLeft = renderSeconds(*instance, 0.2, 256, &moreRight);
        left.insert(left.end(), moreLeft.begin(), moreLeft.end());
        right.insert(right.end(), moreRight.begin(), moreRight.end());
        EXPECT_GT(rms(left, 0, left.size()), 0.01);
        EXPECT_GT(rms(right, 0, right.size()), 0.01);
        EXPECT_LT(loudest(left), 1.0);
        EXPECT_LT(loudest(right), 1.0);
    }
}
