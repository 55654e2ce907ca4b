/*
 * Checks which LV2 plug-ins a host lists as instruments, under which names and identifiers, and
 * what it says about those it cannot run. Most tests read the list of a shared host and look
 * entries up by URI. The tests that set a handler or use a cache file build hosts of their own.
 * Reasons come at two stages: a missing feature is told in the list itself, while a library that
 * cannot be opened is told when the plug-in is instantiated.
 */
#include "integration/lv2/Lv2TestSupport.h"

#include "support/TempFolder.h"
#include "util/AtomicFile.h"
#include "util/Fnv1a.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <utility>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Gives a pointer into the caller's list, or null when the URI is not listed, so the list must be
// kept in a variable for as long as the result is used.
const PluginComponent* find(const std::vector<PluginComponent>& list, const std::string& uri) {
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const PluginComponent& c) { return c.uri == uri; });
    return found == list.end() ? nullptr : &*found;
}

} // namespace

TEST(Lv2Catalogue, listsInstrumentsWithIdentifiersThatTwoFreshHostsAgreeOn) {
    // Each host is a temporary that is gone at the end of its line, so the two lists have to agree
    // without sharing a host. They are compared index by index, which makes the order part of the
    // promise too.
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
    // The subtype is a hash of the URI and the manufacturer a hash of the maker's name, so both
    // depend on text alone and not on the order in which plug-ins are found. Changing either input
    // would change the plug-in's identifier.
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
        // The code is hashed from the maker shown, fallbacks included: a plug-in without any maker
        // gets the hash of "Unknown".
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

TEST(Lv2Catalogue, marksWhatNeedsAFeatureWeDoNotOfferWithTheReasonAndListsItAllTheSame) {
    auto list = sharedHost().instruments();
    const PluginComponent* needsFeature = find(list, "urn:tessiro:fixture:needs-feature");
    const PluginComponent* needsOption = find(list, "urn:tessiro:fixture:needs-option");
    ASSERT_TRUE(needsFeature);
    ASSERT_TRUE(needsOption);
    EXPECT_EQ(needsFeature->unavailableReason,
              "The plug-in needs the LV2 feature urn:tessiro:fixture:unobtainable-feature, which "
              "Tessiro does not offer");
    EXPECT_EQ(needsOption->unavailableReason,
              "The plug-in needs the LV2 feature urn:tessiro:fixture:unobtainable-option, which "
              "Tessiro does not offer");
    // An empty reason means that nothing in the plug-in's description rules it out. The one with
    // the broken library belongs here as well: its fault comes out only when it is instantiated.
    for (const char* usable : {testSynthUri, ePianoUri, mainGroupUri, brokenLibraryUri}) {
        const PluginComponent* found = find(list, usable);
        ASSERT_TRUE(found) << usable;
        EXPECT_EQ(found->unavailableReason, "") << usable;
    }
}

TEST(Lv2Catalogue, aLibraryThatCannotBeOpenedGivesTheLoadersReasonAndIsToldUnavailable) {
    Lv2PluginHost host(testLv2Path());
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> told;
    // Set on a host of this test's own, so that the handler, which refers to local variables, does
    // not stay behind on the shared one.
    host.setUnavailableHandler([&](std::string uri, std::string reason) {
        std::lock_guard guard(mutex);
        told.emplace_back(std::move(uri), std::move(reason));
    });
    Created created = instantiate(host, brokenLibraryUri);
    EXPECT_FALSE(created.instance);
    ASSERT_TRUE(created.error);
    EXPECT_TRUE(created.error->starts_with("The plug-in's library cannot be opened: "))
        << *created.error;
    // The text after the prefix is the dynamic loader's own message, which names the missing
    // symbol, so only a part of it is compared.
    EXPECT_NE(created.error->find("undefined symbol: tessiro_fixture_symbol_nobody_defines"),
              std::string::npos)
        << *created.error;
    std::lock_guard guard(mutex);
    // Told once, and already by now: nothing waits between instantiate() and this check. The
    // handler gets the same text as the caller.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, brokenLibraryUri);
    EXPECT_EQ(told[0].second, *created.error);
}

TEST(Lv2Catalogue, aCacheGivesTheSameCatalogueAndIsReadAgainOnlyWhileTheBundlesAreUnchanged) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "bundles");
    // Works on a copy, since the test changes the file times of the bundle.
    std::filesystem::copy(std::filesystem::path(TESSIRO_TEST_LV2_DIR) / "catalogue-cases.lv2",
                          folder / "bundles" / "catalogue-cases.lv2",
                          std::filesystem::copy_options::recursive);
    // Fixed times: some file systems settle a fresh copy's times a moment after it was made.
    const auto bundle = folder / "bundles" / "catalogue-cases.lv2";
    const auto settled = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& file : std::filesystem::directory_iterator(bundle))
        std::filesystem::last_write_time(file.path(), settled);
    const std::string path = (folder / "bundles").string() + ":" + TESSIRO_LV2_DIR;
    const auto cacheFile = folder / "cache" / "lv2-catalogue.json";
    // Compares the entries in order, so two lists with the same plug-ins in another order count as
    // different.
    auto same = [](const std::vector<PluginComponent>& a, const std::vector<PluginComponent>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].uri != b[i].uri || a[i].name != b[i].name || a[i].subtype != b[i].subtype ||
                a[i].manufacturerName != b[i].manufacturerName ||
                a[i].manufacturer != b[i].manufacturer ||
                a[i].unavailableReason != b[i].unavailableReason) {
                return false;
            }
        }
        return true;
    };

    const auto uncached = Lv2PluginHost(path).instruments();
    // Neither the cache file nor its folder exists yet: this host has to read the bundles and
    // leave both behind. The next one finds the file there.
    const auto cold = Lv2PluginHost(path, std::nullopt, cacheFile).instruments();
    ASSERT_TRUE(std::filesystem::exists(cacheFile));
    const auto warm = Lv2PluginHost(path, std::nullopt, cacheFile).instruments();
    EXPECT_TRUE(same(uncached, cold));
    EXPECT_TRUE(same(uncached, warm));

    // What a warm start shows comes from the cache: an entry changed there is believed while
    // the bundle's files stay as they were...
    auto text = readWholeFile(cacheFile);
    ASSERT_TRUE(text);
    std::string json(text->begin(), text->end());
    // The quotes are part of the search, so only a whole JSON string matches and not a longer text
    // that contains these words.
    const std::string real = "\"Project Maker\"";
    auto at = json.find(real);
    ASSERT_NE(at, std::string::npos);
    json.replace(at, real.size(), "\"Cached Maker\"");
    ASSERT_TRUE(writeFileAtomically(cacheFile, json));
    // Builds a new host for each call, so the answer comes from the cache file and the bundles as
    // they are now, not from a list held in memory. A plug-in that is not listed gives an empty
    // name.
    auto named = [&](const char* uri) {
        auto list = Lv2PluginHost(path, std::nullopt, cacheFile).instruments();
        const PluginComponent* found = find(list, uri);
        return found ? found->name : std::string();
    };
    EXPECT_EQ(named("urn:tessiro:fixture:project-maker"), "Cached Maker");
    // ... and a bundle file with another modification time is read again.
    std::filesystem::last_write_time(bundle / "cases.ttl", settled + std::chrono::seconds(5));
    // Only the file's time moved, by five seconds, and not its content. That alone must bring the
    // real name back in place of the one planted in the cache.
    EXPECT_EQ(named("urn:tessiro:fixture:project-maker"), "Project Maker");

    // A damaged cache is no cache.
    ASSERT_TRUE(writeFileAtomically(cacheFile, std::string("{\"plugins\": {\"x\": 5")));
    // The JSON breaks off inside an object. The host must then list everything from the bundles,
    // as if there were no file, rather than fail or give a shorter list.
    EXPECT_TRUE(same(uncached, Lv2PluginHost(path, std::nullopt, cacheFile).instruments()));
}
