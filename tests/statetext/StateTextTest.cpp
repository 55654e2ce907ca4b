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
