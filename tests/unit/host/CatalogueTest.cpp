/*
 * Checks how the components registered with a plug-in host become the list the host publishes:
 * identifier, shown name, order and availability. Cases register components before make(), then
 * read h.plugins. Expected lists also hold the fixture's own Organ and Piano, unless the case
 * swaps in another plug-in host. News that arrives later goes through tellUnavailable and the main
 * loop, so the loop has to run before the list is looked at again.
 */
#include "unit/support/HostFixture.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {
class CatalogueTest : public HostFixture {};
} // namespace

TEST_F(CatalogueTest, identifiersAreThreeUnsignedHexFieldsAndNamesSortCaseInsensitively) {
    SimPluginHost only;
    auto bass = component(0x42415353, "Acme", "Bass");
    // Compared byte by byte, lower-case "acme" would come after "Zeta"; the expected list has it
    // first.
    auto alto = component(0x414C544F, "acme", "alto");
    auto high = component(0xFFFFFFFF, "Zeta", "High");
    // The top bit is set in both this field and the subtype, so formatting them as signed numbers
    // would spoil the identifier.
    high.manufacturer = 0x80000001;
    auto firstTwin = component(0x5457494E, "Twin", "Same");
    auto secondTwin = firstTwin;
    // The identifier is built from type, subtype and manufacturer. Flags and uri are not part of
    // it, so the twins differ and still share one.
    secondTwin.flags = 1;
    secondTwin.uri = "urn:test:other";
    auto effect = component(0x45464658, "Acme", "Delay");
    // Another type than the 0x61756D75 of the instruments, so this component must be missing from
    // the list.
    effect.type = 0x61756678; // 'aufx'
    for (auto& c : {bass, high, firstTwin, secondTwin, alto, effect})
        plugins.addInstrument(c);

    auto& h = make();
    std::vector<std::string> names;
    for (const auto& p : h.plugins.get())
        names.push_back(p.name);
    // Five of the six components added here are instruments, and the fixture's two make seven.
    EXPECT_EQ(names,
              (std::vector<std::string>{"acme: alto", "Acme: Bass", "Acme: Organ", "Acme: Piano",
                                        "Twin: Same", "Twin: Same", "Zeta: High"}));
    EXPECT_EQ(h.plugins.get().back().id, "61756D75-FFFFFFFF-80000001");
    EXPECT_EQ(tessiro::Catalogue::pluginIdentifier(0x61756D75, 0x41424344, 0x4D616E75),
              "61756D75-41424344-4D616E75");
    // Equal names keep the registry's order; both twins share one identifier.
    EXPECT_EQ(h.plugins.get()[4].componentDescription.flags, 0u);
    EXPECT_EQ(h.plugins.get()[4].id, h.plugins.get()[5].id);
    EXPECT_TRUE(logged("Znaleziono 7 instrumentów LV2"));
}

TEST_F(CatalogueTest, accentedNamesSortAmongTheirBaseLettersWithoutRegardToCase) {
    SimPluginHost only;
    // Must be set before make(), so that the host lists these names without the fixture's
    // instruments.
    pluginHost = &only;
    const char* names[] = {"Zed",  "éclair", "Ålesund", "Echo",  "apple",
                           "Łódź", "Lutnia", "eclair",  "ÉCLAIR"};
    std::uint32_t subtype = 1;
    for (const char* name : names)
        only.addInstrument(component(subtype++, "", name));

    auto& h = make();
    std::vector<std::string> sorted;
    for (const auto& p : h.plugins.get())
        sorted.push_back(p.name.substr(2)); // without the empty maker's ": "
    // Ł counts as L, so "Łódź" precedes "Lutnia" because o comes before u. "eclair" precedes
    // "éclair" although it was added later, so an accent decides between equal base letters.
    // "éclair" and "ÉCLAIR" differ by case alone and stand in the order they were added.
    EXPECT_EQ(sorted, (std::vector<std::string>{"Ålesund", "apple", "Echo", "eclair", "éclair",
                                                "ÉCLAIR", "Łódź", "Lutnia", "Zed"}));
    // The local plug-in host dies with the test body, while the fixture's host would live on and
    // be left with a dangling pointer.
    host.reset(); // before the plug-in host it was made with
}

TEST_F(CatalogueTest, theSandboxIsDecidedByThePresenceOfTheVariablesEvenWhenEmpty) {
    // A null pointer stands for a variable that is not set. One of the two being present is
    // enough.
    EXPECT_TRUE(tessiro::Catalogue::decideSandboxed("", nullptr));
    EXPECT_TRUE(tessiro::Catalogue::decideSandboxed(nullptr, "org.example.App"));
    EXPECT_FALSE(tessiro::Catalogue::decideSandboxed(nullptr, nullptr));
}

TEST_F(CatalogueTest, entriesThatCanNeverLoadStayListedInOrderButOutOfTheUsableCount) {
    auto oldSynth = component(0x4F4C4453, "Acme", "Old Synth");
    oldSynth.unavailableReason = "The plug-in needs the LV2 feature urn:old, which Tessiro does "
                                 "not offer";
    plugins.addInstrument(oldSynth);

    auto& h = make();
    std::vector<std::string> names;
    for (const auto& p : h.plugins.get())
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Acme: Old Synth", "Acme: Organ", "Acme: Piano"}));
    EXPECT_EQ(h.plugins.get()[0].unavailableReason, oldSynth.unavailableReason);
    EXPECT_TRUE(h.plugins.get()[1].unavailableReason.empty());
    // Three entries are listed, but the log counts the two that can be loaded.
    EXPECT_TRUE(logged("Znaleziono 2 instrumentów LV2"));
    EXPECT_TRUE(logged("  niedostępna: Acme: Old Synth – " + oldSynth.unavailableReason));

    // A library that fails to open is learnt when loading: the entry turns unavailable, and
    // the views hear of it even though the entry's identifier stays the same.
    int told = 0;
    auto watch = h.plugins.observe([&](const auto&) { ++told; });
    plugins.tellUnavailable(piano.uri, "The plug-in's library cannot be opened: undefined symbol");
    plugins.tellUnavailable("urn:test:not-listed", "whatever");
    // The news waits in the main loop until it is run. Of the two calls above, the one for a
    // listed uri gives a notification and the other gives none, so the count ends at 1.
    loop.runPending();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(h.plugins.get()[2].unavailableReason,
              "The plug-in's library cannot be opened: undefined symbol");
    EXPECT_EQ(h.plugins.get()[2].name, "Acme: Piano");

    // The plug-in host outlives the catalogue (and may the main loop): it calls back no more.
    host.reset();
    // Comparing the queue's length shows that the late call does not even post a task, which a
    // check of the list could not show once the host is gone.
    const auto pending = loop.pendingCount();
    plugins.tellUnavailable(organ.uri, "The plug-in's library cannot be opened: gone");
    EXPECT_EQ(loop.pendingCount(), pending);
}
