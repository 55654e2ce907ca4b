#include "backends/lv2/StateText.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessiro;

namespace {

const std::string plugin = "urn:tessiro:test-synth";

// The form lilv writes a state in: absolute prefixes, no base.
const std::string lilvState = R"(@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .

<urn:tessiro:state>
	a pset:Preset ;
	lv2:appliesTo <urn:tessiro:test-synth> ;
	lv2:port [
		lv2:symbol "level" ;
		pset:value 0.5
	] ;
	state:state [
		<urn:tessiro:key> "value"
	] .
)";

} // namespace

TEST(StateText, aStateTextAsLilvWritesItIsForItsPlugin) {
    EXPECT_TRUE(isStateTextFor(lilvState, plugin));
    EXPECT_FALSE(isStateTextFor(lilvState, "urn:tessiro:other"));
    const std::string withBase = "@base <urn:tessiro:> .\n" + lilvState;
    EXPECT_TRUE(isStateTextFor(withBase, plugin));
}

// State texts come from setup files. A prefix or base that is not absolute made the system's
// serd read past its buffer (seen under AddressSanitizer with these 13 bytes).
TEST(StateText, prefixesAndBasesThatAreNotAbsoluteAreRefusedBeforeSerdResolvesThem) {
    const std::string refused[] = {
        "@prefix:<//?>",
        "@prefix x: <relative#> .\n" + lilvState,
        "@prefix x: <//host/path> .\n" + lilvState,
        "@prefix x: <> .\n" + lilvState,
        "@base <relative/> .\n" + lilvState,
        "@base <?query> .\n" + lilvState,
        "PREFIX x: <#frag>\n" + lilvState,
    };
    for (const auto& text : refused)
        EXPECT_FALSE(isStateTextFor(text, plugin)) << text.substr(0, 40);
}

// A state that keeps its files in a folder names them relative to it; the text comes from a
// setup file, so every relative reference must stay inside that folder.
TEST(StateText, relativeReferencesAreTakenOnlyInsideTheStatesFolder) {
    const std::string folder = "file:///data/Zestawy/zestaw-01/slot-1/";
    auto withSample = [](const std::string& reference) {
        std::string text = lilvState;
        text.replace(text.find("\"value\""), 7, reference);
        return text;
    };
    EXPECT_TRUE(isStateTextFor(withSample("<a440.wav>"), plugin, folder));
    EXPECT_TRUE(isStateTextFor(withSample("<kits/Ciep%C5%82e.wav>"), plugin, folder));
    EXPECT_TRUE(isStateTextFor(withSample("<file:///srv/a440.wav>"), plugin, folder))
        << "a full path the state names itself";
    EXPECT_FALSE(isStateTextFor(withSample("<a440.wav>"), plugin)) << "no folder to resolve in";
    for (const char* outside : {"<../a440.wav>", "<../../../etc/passwd>", "<%2E%2E/x.wav>",
                                "<kits/%2e%2e/../../x.wav>", "</etc/passwd>", "<//host/x>"}) {
        EXPECT_FALSE(isStateTextFor(withSample(outside), plugin, folder)) << outside;
    }
    EXPECT_FALSE(
        isStateTextFor("@base <file:///etc/> .\n" + withSample("<passwd>"), plugin, folder));

    auto none = referencesOf(lilvState);
    EXPECT_FALSE(none.files);
    auto full = referencesOf(withSample("<file:///srv/a%20b.wav>"));
    EXPECT_TRUE(full.files);
    EXPECT_FALSE(full.relative);
    EXPECT_EQ(full.absolutePaths, std::vector<std::string>{"/srv/a b.wav"});
    auto relative = referencesOf(withSample("<a440.wav>"));
    EXPECT_TRUE(relative.files && relative.relative);
}
