#include "integration/lv2/Lv2TestSupport.h"

#include "backends/lv2/Lv2OutputMix.h"

#include <lv2/port-groups/port-groups.h>

#include <gtest/gtest.h>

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
        {"mixed down: designations, a pair, mono and loose outputs",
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
         {{0, true, false},
          {1, false, true},
          {2, false, true},
          {3, true, false},
          {4, true, false},
          {5, true, true},
          {6, true, false},
          {7, false, true},
          {8, true, true}}},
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
        // Kick, overhead left, tom and the mono bell on the left; snare, overhead right and
        // the bell on the right.
        {multiOutUri, (1 + 8 + 16 + 32) / 64.0f, (2 + 4 + 32) / 64.0f},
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
