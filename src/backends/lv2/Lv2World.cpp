/*
 * Opens a lilv world on a chosen search path, loads every bundle found there, and builds once the
 * URI nodes that the rest of the backend compares against. The path has to be settled before
 * loading, because loading is what reads it. The nodes belong to the world, so the destructor
 * frees them before the world itself.
 */
#include "backends/lv2/Lv2World.h"

#include "util/XdgPaths.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/resize-port/resize-port.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tessiro {

namespace {

// lilv crashes on a relative LV2_PATH entry, so entries are made absolute first ("~" and
// "$VAR" entries are lilv's to expand).
std::string absoluteSearchPath(std::string_view path) {
    std::string result;
    while (true) {
        auto colon = path.find(':');
        std::string_view entry = path.substr(0, colon);
        // Empty entries are dropped: with working directory /w, "/a::b" becomes "/a:/w/b".
        if (!entry.empty()) {
            if (!result.empty()) result += ':';
            if (entry.front() == '/' || entry.front() == '~' || entry.front() == '$') {
                result += entry;
            } else {
                std::error_code failed;
                auto absolute = std::filesystem::absolute(std::filesystem::path(entry), failed);
                result += failed ? std::string(entry) : absolute.lexically_normal().string();
            }
        }
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    return result;
}

constexpr const char* rdfTypeUri = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
constexpr const char* doapNameUri = "http://usefulinc.com/ns/doap#name";
} // namespace

Lv2World::Lv2World(const std::optional<std::string>& lv2Path)
    : world_(lilv_world_new()), filesFolder_(applicationSupportFolder() / "lv2-files") {
    const char* environment = std::getenv("LV2_PATH");
    // The argument wins over the environment even when it holds an empty string; with neither,
    // lilv keeps its default path.
    std::optional<std::string> searchPath = lv2Path;
    if (!searchPath && environment) searchPath = environment;
    if (searchPath) {
        LilvNode* path = lilv_new_string(world_, absoluteSearchPath(*searchPath).c_str());
        lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, path);
        lilv_node_free(path);
    }
    lilv_world_load_all(world_);

    auto uri = [this](const char* text) { return lilv_new_uri(world_, text); };
    // Filled by position, in the declaration order of Nodes. All fields share one type, so a
    // swapped pair would still compile and only show as wrong query results.
    nodes_ = Nodes{
        uri(LV2_CORE__InstrumentPlugin),
        uri(rdfTypeUri),
        uri(doapNameUri),
        uri(LV2_CORE__InputPort),
        uri(LV2_CORE__OutputPort),
        uri(LV2_CORE__AudioPort),
        uri(LV2_CORE__ControlPort),
        uri(LV2_CORE__CVPort),
        uri(LV2_ATOM__AtomPort),
        uri(LV2_ATOM__supports),
        uri(LV2_MIDI__MidiEvent),
        uri(LV2_CORE__connectionOptional),
        uri(LV2_OPTIONS__requiredOption),
        uri(LV2_RESIZE_PORT__minimumSize),
    };
}

Lv2World::~Lv2World() {
    // Written out by hand: a node added to Nodes must be added here too, or it leaks.
    for (LilvNode* node :
         {nodes_.instrumentPlugin, nodes_.rdfType, nodes_.doapName, nodes_.inputPort,
          nodes_.outputPort, nodes_.audioPort, nodes_.controlPort, nodes_.cvPort, nodes_.atomPort,
          nodes_.atomSupports, nodes_.midiEvent, nodes_.connectionOptional, nodes_.requiredOption,
          nodes_.minimumSize}) {
        lilv_node_free(node);
    }
    lilv_world_free(world_);
}

} // namespace tessiro
