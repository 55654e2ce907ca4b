#include "integration/lv2/Lv2TestSupport.h"

#include "util/Fnv1a.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessiro;
using namespace tessiro::test;

namespace {

const PluginComponent* find(const std::vector<PluginComponent>& list, const std::string& uri) {
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const PluginComponent& c) { return c.uri == uri; });
    return found == list.end() ? nullptr : &*found;
}

} // namespace

TEST(Lv2Catalogue, listsInstrumentsWithIdentifiersThatTwoFreshHostsAgreeOn) {
    auto first = Lv2PluginHost(testLv2Path()).instruments();
    auto second = Lv2PluginHost(testLv2Path()).instruments();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].uri, second[i].uri);
        EXPECT_EQ(componentIdentifier(first[i].type, first[i].subtype, first[i].manufacturer),
                  componentIdentifier(second[i].type, second[i].subtype, second[i].manufacturer));
        EXPECT_EQ(first[i].manufacturerName, second[i].manufacturerName);
        EXPECT_EQ(first[i].name, second[i].name);
    }

    const PluginComponent* synth = find(first, testSynthUri);
    ASSERT_TRUE(synth);
    EXPECT_EQ(synth->type, 0x61756D75u);
    EXPECT_EQ(synth->subtype, fnv1a32(testSynthUri));
    EXPECT_EQ(synth->manufacturer, fnv1a32("Tessiro"));
    EXPECT_EQ(componentIdentifier(synth->type, synth->subtype, synth->manufacturer),
              componentIdentifier(0x61756D75, fnv1a32(testSynthUri), fnv1a32("Tessiro")));
    EXPECT_TRUE(synth->sandboxSafe);
}

TEST(Lv2Catalogue, namesTheMakerAndThePlugInAsTheDisplayNameJoinsThem) {
    struct Case {
        const char* uri;
        const char* maker;
        const char* name;
    };
    const Case cases[] = {
        {testSynthUri, "Tessiro", "Test Synth"},
        {ePianoUri, "David Robillard", "MDA ePiano"},
        {"http://drobilla.net/plugins/mda/JX10", "David Robillard", "MDA JX10"},
        // No maker of its own: the project's name; neither: "Unknown".
        {"urn:tessiro:fixture:project-maker", "Fixture Project", "Project Maker"},
        {"urn:tessiro:fixture:no-maker", "Unknown", "No Maker"},
    };
    auto list = sharedHost().instruments();
    for (const Case& c : cases) {
        const PluginComponent* found = find(list, c.uri);
        ASSERT_TRUE(found) << c.uri;
        EXPECT_EQ(found->manufacturerName + ": " + found->name,
                  std::string(c.maker) + ": " + c.name);
        EXPECT_EQ(found->manufacturer, fnv1a32(c.maker)) << c.uri;
    }
}

TEST(Lv2Catalogue, listsOnlyInstrumentsAndTheirSubclasses) {
    auto list = sharedHost().instruments();
    for (const char* instrument :
         {"http://drobilla.net/plugins/mda/DX10", ePianoUri,
          "http://drobilla.net/plugins/mda/Piano", "http://drobilla.net/plugins/mda/JX10",
          "urn:tessiro:fixture:keyboard"}) {
        EXPECT_TRUE(find(list, instrument)) << instrument;
    }
    // Effects, and generators (the parent class of instruments), stay out.
    for (const char* other :
         {"http://drobilla.net/plugins/mda/Delay", "http://drobilla.net/plugins/mda/Ambience",
          "http://drobilla.net/plugins/mda/TestTone", "http://drobilla.net/plugins/mda/BeatBox",
          "urn:tessiro:fixture:generator"}) {
        EXPECT_FALSE(find(list, other)) << other;
    }
}
