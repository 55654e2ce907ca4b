#include "backends/lv2/StateText.h"

#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>
#include <serd/serd.h>

#include <cctype>
#include <cstring>

namespace tessiro {

namespace {

constexpr const char* rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";

struct Scan {
    SerdEnv* env;
    const std::string* pluginUri;
    bool preset = false;
    bool appliesToPlugin = false;
    bool refused = false; // a prefix or base serd must not see (the reader goes on regardless)
};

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

SerdStatus onBase(void* handle, const SerdNode* uri) {
    auto* scan = static_cast<Scan*>(handle);
    if (!isAbsoluteIri(uri)) {
        scan->refused = true;
        return SERD_ERR_BAD_SYNTAX;
    }
    return serd_env_set_base_uri(scan->env, uri);
}

SerdStatus onPrefix(void* handle, const SerdNode* name, const SerdNode* uri) {
    auto* scan = static_cast<Scan*>(handle);
    if (!isAbsoluteIri(uri)) {
        scan->refused = true;
        return SERD_ERR_BAD_SYNTAX;
    }
    return serd_env_set_prefix(scan->env, name, uri);
}

SerdStatus onStatement(void* handle, SerdStatementFlags, const SerdNode*, const SerdNode*,
                       const SerdNode* predicate, const SerdNode* object, const SerdNode*,
                       const SerdNode*) {
    auto* scan = static_cast<Scan*>(handle);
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

SerdStatus onError(void*, const SerdError*) {
    return SERD_SUCCESS;
}

} // namespace

bool isStateTextFor(const std::string& text, const std::string& pluginUri) {
    SerdNode base = SERD_NODE_NULL;
    Scan scan{serd_env_new(&base), &pluginUri};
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
    return status == SERD_SUCCESS && !scan.refused && scan.preset && scan.appliesToPlugin;
}

} // namespace tessiro
