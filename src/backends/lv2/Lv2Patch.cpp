/*
 * Writes and reads the patch messages that set file parameters, and finds those parameters in a
 * plug-in's description. Outgoing messages are forged into a fixed buffer supplied by the caller;
 * incoming atoms are checked step by step before their text is copied out. URIs become numbers
 * through the shared UridMap in both directions, so the two sides of the exchange agree on them.
 * The lilv queries also gather each parameter's label and the file extensions it accepts.
 */
#include "backends/lv2/Lv2Patch.h"

#include "backends/lv2/UridMap.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <cctype>

namespace tessiro::lv2Patch {

namespace {

constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* rdfsRange = "http://www.w3.org/2000/01/rdf-schema#range";
// The file types a parameter accepts, as plug-ins made for MOD devices describe them.
constexpr const char* modFileTypes = "http://moddevices.com/ns/mod#fileTypes";

// The returned forge keeps a pointer to the buffer's bytes, so the buffer must outlive it. The
// forge writes from the start of the buffer and replaces an earlier message.
LV2_Atom_Forge forgeInto(Buffer& buffer) {
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, UridMap::shared().mapFeature());
    lv2_atom_forge_set_buffer(&forge, buffer.bytes, sizeof buffer.bytes);
    return forge;
}

// Frees its URI node at the end of the scope, which covers the early exits in the functions below.
// Copying is disabled because two owners would free the same node twice.
struct Node {
    Node(LilvWorld* world, const char* uri) : node(lilv_new_uri(world, uri)) {}
    ~Node() { lilv_node_free(node); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    LilvNode* node;
};

std::string stringOf(const LilvNode* node) {
    const char* text = node ? lilv_node_as_string(node) : nullptr;
    return text ? text : "";
}

// The last part of a URI, for a parameter without a label.
std::string shortName(const std::string& uri) {
    // For example, "urn:amp#model" gives "model". A URI that ends in a separator, or has none, is
    // kept whole, so the label does not become empty through the cut.
    const auto cut = uri.find_last_of("#/:");
    return cut == std::string::npos || cut + 1 == uri.size() ? uri : uri.substr(cut + 1);
}

} // namespace

bool forgeSetPath(Buffer& buffer, const std::string& property, const std::string& path) {
    UridMap& urids = UridMap::shared();
    LV2_Atom_Forge forge = forgeInto(buffer);
    LV2_Atom_Forge_Frame frame;
    // The frame stays open while keys and values are written, and popping it closes the object.
    // Each key must be followed directly by its value.
    if (!lv2_atom_forge_object(&forge, &frame, 0, urids.map(LV2_PATCH__Set))) return false;
    lv2_atom_forge_key(&forge, urids.map(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, urids.map(property));
    lv2_atom_forge_key(&forge, urids.map(LV2_PATCH__value));
    // The property travels as a URID of fixed size, so the path is the only part whose length
    // varies. Its result therefore decides whether the message fits; after false the buffer holds
    // an incomplete message that must not be sent.
    const bool fits = lv2_atom_forge_path(&forge, path.c_str(), std::uint32_t(path.size())) != 0;
    lv2_atom_forge_pop(&forge, &frame);
    return fits;
}

void forgeGetAll(Buffer& buffer) {
    LV2_Atom_Forge forge = forgeInto(buffer);
    LV2_Atom_Forge_Frame frame;
    // An object without properties has a small fixed size, well within the buffer, so no result
    // needs checking.
    lv2_atom_forge_object(&forge, &frame, 0, UridMap::shared().map(LV2_PATCH__Get));
    lv2_atom_forge_pop(&forge, &frame);
}

// The caller must make sure that atom.size bytes really follow the header, because the sizes
// inside are read on that basis. Every mismatch gives nullopt, so other traffic on the same port
// can be passed in as well.
std::optional<PathValue> readSetPath(const LV2_Atom& atom) {
    UridMap& urids = UridMap::shared();
    // The body must be large enough to hold the object's own fields before otype is read.
    if (atom.type != urids.map(LV2_ATOM__Object) || atom.size < sizeof(LV2_Atom_Object_Body)) {
        return std::nullopt;
    }
    const auto& object = reinterpret_cast<const LV2_Atom_Object&>(atom);
    if (object.body.otype != urids.map(LV2_PATCH__Set)) return std::nullopt;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    // Properties that are not found leave their pointers null, and the final 0 ends the list of
    // keys.
    lv2_atom_object_get(&object, urids.map(LV2_PATCH__property), &property,
                        urids.map(LV2_PATCH__value), &value, 0);
    if (!property || !value || property->type != urids.map(LV2_ATOM__URID) ||
        property->size < sizeof(LV2_URID)) {
        return std::nullopt;
    }
    // These three types all carry their text directly in the body, so one way of reading serves
    // them all.
    const bool text = value->type == urids.map(LV2_ATOM__Path) ||
                      value->type == urids.map(LV2_ATOM__String) ||
                      value->type == urids.map(LV2_ATOM__URI);
    if (!text) return std::nullopt;
    // Turns the plug-in's number back into a URI; a number the map does not know makes the message
    // unusable here.
    const char* name = urids.unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
    if (!name) return std::nullopt;
    const auto* chars = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
    // The body is null-terminated text; a plug-in that forgot the terminator is cut short.
    std::string path(chars, std::find(chars, chars + value->size, '\0'));
    return PathValue{name, std::move(path)};
}

std::vector<FileParameterInfo> fileParameters(LilvWorld* world, const LilvPlugin* plugin) {
    Node writable(world, LV2_PATCH__writable);
    Node range(world, rdfsRange);
    Node pathType(world, LV2_ATOM__Path);
    Node label(world, rdfsLabel);
    Node types(world, modFileTypes);
    std::vector<FileParameterInfo> result;
    LilvNodes* parameters = lilv_plugin_get_value(plugin, writable.node);
    LILV_FOREACH(nodes, i, parameters) {
        const LilvNode* parameter = lilv_nodes_get(parameters, i);
        // Only parameters whose declared range is atom:Path are kept. Other writable parameters,
        // such as numbers, are skipped.
        if (!lilv_node_is_uri(parameter) ||
            !lilv_world_ask(world, parameter, range.node, pathType.node)) {
            continue;
        }
        FileParameterInfo info;
        info.uri = stringOf(parameter);
        // lilv_world_get returns a node the caller owns, or null when the statement is absent;
        // lilv_node_free accepts both.
        LilvNode* name = lilv_world_get(world, parameter, label.node, nullptr);
        info.label = name ? stringOf(name) : shortName(info.uri);
        lilv_node_free(name);
        LilvNode* accepted = lilv_world_get(world, parameter, types.node, nullptr);
        if (accepted && lilv_node_is_string(accepted)) {
            info.extensions = extensionsFor(stringOf(accepted));
        }
        lilv_node_free(accepted);
        result.push_back(std::move(info));
    }
    lilv_nodes_free(parameters);
    // RDF keeps no order; plug-ins number their labels where the order matters.
    std::sort(
        result.begin(), result.end(),
        [](const FileParameterInfo& a, const FileParameterInfo& b) { return a.label < b.label; });
    return result;
}

bool hasPatchParameters(LilvWorld* world, const LilvPlugin* plugin) {
    for (const char* uri : {LV2_PATCH__writable, LV2_PATCH__readable}) {
        // A new node is made for each of the two predicates and freed at the end of its round,
        // also when the function returns early.
        Node predicate(world, uri);
        LilvNodes* found = lilv_plugin_get_value(plugin, predicate.node);
        const bool any = found && lilv_nodes_size(found) > 0;
        lilv_nodes_free(found);
        if (any) return true;
    }
    return false;
}

// Splits at commas, normalises each word and expands known names; duplicates are dropped and first
// appearances keep their order. For example, ".WAV, ir, sf2" gives wav, sf2, sf3: "ir" stands for
// wav, which is already there.
std::vector<std::string> extensionsFor(const std::string& fileTypes) {
    static const std::pair<const char*, std::vector<std::string>> named[] = {
        {"audioloop", {"wav", "flac", "ogg", "aif", "aiff", "mp3"}},
        {"audiorecording", {"wav", "flac", "ogg", "aif", "aiff", "mp3"}},
        {"audiosample", {"wav", "flac", "ogg", "aif", "aiff", "mp3"}},
        {"audiotrack", {"wav", "flac", "ogg", "aif", "aiff", "mp3"}},
        {"cabsim", {"wav"}},
        {"ir", {"wav"}},
        {"midiclip", {"mid", "midi"}},
        {"midisong", {"mid", "midi"}},
        {"sf2", {"sf2", "sf3"}},
        {"sfz", {"sfz"}},
    };
    std::vector<std::string> result;
    auto add = [&](const std::string& extension) {
        if (std::find(result.begin(), result.end(), extension) == result.end()) {
            result.push_back(extension);
        }
    };
    std::size_t start = 0;
    // The last word has no comma behind it, so the end of the text serves as one. After it, start
    // is size + 1 and the loop ends. An empty text makes one pass with an empty word, which adds
    // nothing.
    while (start <= fileTypes.size()) {
        std::size_t comma = fileTypes.find(',', start);
        if (comma == std::string::npos) comma = fileTypes.size();
        std::string word;
        for (char c : fileTypes.substr(start, comma - start)) {
            // White space is removed inside a word too, not only around it, so "audio loop"
            // matches "audioloop".
            if (!std::isspace(static_cast<unsigned char>(c))) {
                word += char(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        // Drops one leading dot. A lone "." stays as it is and is rejected below, because it is
        // not alphanumeric.
        if (word.size() > 1 && word.front() == '.') word.erase(0, 1);
        const auto known = std::find_if(std::begin(named), std::end(named),
                                        [&](const auto& entry) { return word == entry.first; });
        if (known != std::end(named)) {
            // Known names are looked up before the plain-extension rule. Otherwise "cabsim" would
            // pass as an extension of its own.
            for (const std::string& extension : known->second)
                add(extension);
        } else if (!word.empty() && word.size() <= 10 &&
                   std::all_of(word.begin(), word.end(), [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) != 0;
                   })) {
            add(word);
        }
        start = comma + 1;
    }
    return result;
}

} // namespace tessiro::lv2Patch
