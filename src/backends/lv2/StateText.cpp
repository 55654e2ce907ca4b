/*
 * Reads a plug-in state in Turtle with serd and decides whether it is a preset for a given plug-in
 * whose relative file references stay inside a given folder; it can also just list the file
 * references. One pass does both: the reader's callbacks share a Scan, which collects flags and
 * paths, and its serd environment, which follows base and prefix declarations as they come. Flags
 * are only ever raised, so one refusal anywhere in the text decides the verdict.
 */
#include "backends/lv2/StateText.h"

#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>
#include <serd/serd.h>

#include <cctype>
#include <cstring>
#include <filesystem>

namespace tessiro {

namespace {

constexpr const char* rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";

// Borrows the URI strings, which must outlive the reading; scanText() owns env and frees it before
// returning.
struct Scan {
    SerdEnv* env;
    const std::string* pluginUri;
    const std::string* folderUri; // relative references must stay inside; null: none allowed
    bool preset = false;
    bool appliesToPlugin = false;
    bool refused = false; // a prefix or base serd must not see (the reader goes on regardless)
    bool files = false;
    bool relative = false;
    std::vector<std::string> absolutePaths;
};

// Compares expanded forms, so pset:Preset and the full IRI count as the same. An undeclared prefix
// expands to nothing and matches nothing.
bool expandsTo(const SerdEnv* env, const SerdNode* node, const char* uri) {
    if (!node || (node->type != SERD_URI && node->type != SERD_CURIE)) return false;
    SerdNode expanded = serd_env_expand_node(env, node);
    bool equal = expanded.buf && std::strcmp(reinterpret_cast<const char*>(expanded.buf), uri) == 0;
    serd_node_free(&expanded);
    return equal;
}

// scheme ":" …: serd resolves anything else against the base, and with no base (or a
// relative one) its resolution reads past the node's buffer. lilv writes absolute IRIs only.
bool isAbsoluteIri(const SerdNode* node) {
    if (!node || node->type != SERD_URI || node->n_bytes == 0) return false;
    const auto* p = node->buf;
    if (!std::isalpha(p[0])) return false;
    for (std::size_t i = 1; i < node->n_bytes; ++i) {
        if (p[i] == ':') return true;
        if (!std::isalnum(p[i]) && p[i] != '+' && p[i] != '-' && p[i] != '.') return false;
    }
    return false;
}

bool startsWith(const SerdNode& node, const std::string& prefix) {
    return node.buf && node.n_bytes >= prefix.size() &&
           std::memcmp(node.buf, prefix.data(), prefix.size()) == 0;
}

// A relative reference, resolved: inside the folder and never through "..", as the plug-in
// will open it.
bool staysInside(const SerdNode& resolved, const std::string& folderUri) {
    if (!startsWith(resolved, folderUri)) return false;
    uint8_t* decoded = serd_file_uri_parse(resolved.buf, nullptr);
    if (!decoded) return false;
    const std::filesystem::path path(reinterpret_cast<const char*>(decoded));
    serd_free(decoded);
    for (const auto& part : path) {
        if (part == "..") return false;
    }
    return true;
}

// Absolute file IRIs are recorded and never refused here; only relative references are held to the
// folder.
void considerReference(Scan& scan, const SerdNode* node) {
    if (!node || node->type != SERD_URI) return;
    if (isAbsoluteIri(node)) {
        if (!startsWith(*node, "file:")) return;
        scan.files = true;
        if (uint8_t* path = serd_file_uri_parse(node->buf, nullptr)) {
            scan.absolutePaths.emplace_back(reinterpret_cast<const char*>(path));
            serd_free(path);
        }
        return;
    }
    // Noted before any refusal, because referencesOf() passes no folder and still needs these
    // flags. An empty reference counts as relative too.
    scan.relative = true;
    scan.files = true;
    // Resolving needs an absolute base: serd reads past its buffer without one.
    SerdURI base;
    serd_env_get_base_uri(scan.env, &base);
    if (!scan.folderUri || !base.scheme.buf) {
        scan.refused = true;
        return;
    }
    // Resolved against the base in force at this point, which a declaration in the text may have
    // moved away from the folder; hence the result is checked, not the reference.
    SerdNode resolved = serd_env_expand_node(scan.env, node);
    if (!staysInside(resolved, *scan.folderUri)) scan.refused = true;
    serd_node_free(&resolved);
}

SerdStatus onBase(void* handle, const SerdNode* uri) {
    auto* scan = static_cast<Scan*>(handle);
    // Rejected before it reaches the environment, so the base there is absolute or unset, as
    // considerReference() relies on.
    if (!isAbsoluteIri(uri)) {
        scan->refused = true;
        return SERD_ERR_BAD_SYNTAX;
    }
    return serd_env_set_base_uri(scan->env, uri);
}

SerdStatus onPrefix(void* handle, const SerdNode* name, const SerdNode* uri) {
    auto* scan = static_cast<Scan*>(handle);
    // With absolute prefixes only, a prefixed name never expands to a relative reference.
    if (!isAbsoluteIri(uri)) {
        scan->refused = true;
        return SERD_ERR_BAD_SYNTAX;
    }
    return serd_env_set_prefix(scan->env, name, uri);
}

SerdStatus onStatement(void* handle, SerdStatementFlags, const SerdNode*, const SerdNode* subject,
                       const SerdNode* predicate, const SerdNode* object, const SerdNode* datatype,
                       const SerdNode*) {
    auto* scan = static_cast<Scan*>(handle);
    // A file may be named in any of these positions, not just as the object; literals and blank
    // nodes are passed over by their type.
    for (const SerdNode* node : {subject, predicate, object, datatype})
        considerReference(*scan, node);
    if (expandsTo(scan->env, predicate, rdfType) &&
        expandsTo(scan->env, object, LV2_PRESETS__Preset)) {
        scan->preset = true;
    }
    if (expandsTo(scan->env, predicate, LV2_CORE__appliesTo) &&
        expandsTo(scan->env, object, scan->pluginUri->c_str())) {
        scan->appliesToPlugin = true;
    }
    return SERD_SUCCESS;
}

// Replaces serd's default printing to stderr. Syntax errors still count: they come back as the
// status of the read in scanText().
SerdStatus onError(void*, const SerdError*) {
    return SERD_SUCCESS;
}

Scan scanText(const std::string& text, const std::string& pluginUri, const std::string* folderUri) {
    // Without a folder the base stays unset, and relative references are refused even if the text
    // declares a base.
    SerdNode base = SERD_NODE_NULL;
    if (folderUri)
        base =
            serd_node_from_string(SERD_URI, reinterpret_cast<const uint8_t*>(folderUri->c_str()));
    Scan scan{serd_env_new(&base), &pluginUri, folderUri, false, false, false, false, false, {}};
    // The prefixes lilv's reader knows without a declaration.
    const char* prefixes[][2] = {
        {"atom", "http://lv2plug.in/ns/ext/atom#"},
        {"lv2", "http://lv2plug.in/ns/lv2core#"},
        {"pset", "http://lv2plug.in/ns/ext/presets#"},
        {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
        {"rdfs", "http://www.w3.org/2000/01/rdf-schema#"},
        {"state", "http://lv2plug.in/ns/ext/state#"},
        {"xsd", "http://www.w3.org/2001/XMLSchema#"},
    };
    // Set before reading, so a declaration of the same name in the text takes precedence.
    for (auto& [name, uri] : prefixes) {
        serd_env_set_prefix_from_strings(scan.env, reinterpret_cast<const uint8_t*>(name),
                                         reinterpret_cast<const uint8_t*>(uri));
    }
    SerdReader* reader =
        serd_reader_new(SERD_TURTLE, &scan, nullptr, onBase, onPrefix, onStatement, nullptr);
    serd_reader_set_error_sink(reader, onError, nullptr);
    SerdStatus status =
        serd_reader_read_string(reader, reinterpret_cast<const uint8_t*>(text.c_str()));
    serd_reader_free(reader);
    serd_env_free(scan.env);
    // The returned Scan outlives the environment and must not carry a dangling pointer.
    scan.env = nullptr;
    if (status != SERD_SUCCESS) scan.refused = true;
    return scan;
}

// Text without statements fails as well, since both preset and appliesToPlugin need a matching
// one.
bool complete(const Scan& scan) {
    return !scan.refused && scan.preset && scan.appliesToPlugin;
}

} // namespace

bool isStateTextFor(const std::string& text, const std::string& pluginUri) {
    return complete(scanText(text, pluginUri, nullptr));
}

// The folder serves twice: as the starting base for relative references and as the limit they may
// not leave.
bool isStateTextFor(const std::string& text, const std::string& pluginUri,
                    const std::string& folderUri) {
    return complete(scanText(text, pluginUri, &folderUri));
}

StateTextReferences referencesOf(const std::string& text) {
    const std::string anyPlugin;
    // Relative references are only noted here, never resolved.
    Scan scan = scanText(text, anyPlugin, nullptr);
    // The refusal flag is ignored: malformed text yields whatever was gathered before reading
    // stopped. Paths keep their order in the text, duplicates included.
    return {scan.files, scan.relative, std::move(scan.absolutePaths)};
}

} // namespace tessiro
