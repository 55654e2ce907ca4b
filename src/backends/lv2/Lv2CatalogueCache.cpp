/*
 * Keeps plug-in descriptions in a JSON file and hands them back while their signature still
 * matches. The constructor fills read_ from the file; find() and put() collect the entries still
 * in use in kept_, and save() writes kept_ alone. Each plug-in therefore has to pass through
 * find() or put() before save(), or its entry is lost.
 */
#include "backends/lv2/Lv2CatalogueCache.h"

#include "util/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>
#include <vector>

namespace tessiro {

namespace {

// A cache larger than this is no cache of ours.
constexpr std::uintmax_t largestFile = 64u << 20;

// Appends one line, path|ticks|size. A file that cannot be read gives zeros instead of an error,
// so its appearing later changes the signature.
void addFile(std::string& signature, const std::filesystem::path& path) {
    std::error_code failed;
    const auto modified = std::filesystem::last_write_time(path, failed);
    const auto ticks = failed ? 0 : modified.time_since_epoch().count();
    const auto size = std::filesystem::file_size(path, failed);
    signature += path.string();
    signature += '|' + std::to_string(ticks) + '|' + std::to_string(failed ? 0 : size) + '\n';
}

// A null node or a URI that does not parse gives an empty path.
std::filesystem::path pathOf(const LilvNode* uri) {
    char* parsed = uri ? lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr) : nullptr;
    std::filesystem::path path = parsed ? parsed : "";
    lilv_free(parsed);
    return path;
}

} // namespace

Lv2CatalogueCache::Lv2CatalogueCache(std::filesystem::path file) : file_(std::move(file)) {
    auto bytes = readWholeFile(file_, largestFile);
    if (!bytes) return;
    // The last argument turns parse exceptions off: broken JSON yields a discarded value, which
    // fails the is_object() test below.
    auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!json.is_object() || !json.contains("plugins") || !json["plugins"].is_object()) return;
    try {
        for (const auto& [uri, value] : json["plugins"].items()) {
            if (!value.is_object()) continue;
            Entry entry;
            // value() falls back only for an absent key. A wrong type throws, and the catch below
            // then drops all entries, not just this one.
            entry.signature = value.value("signature", "");
            entry.listed = value.value("listed", false);
            entry.name = value.value("name", "");
            entry.maker = value.value("maker", "");
            entry.missingFeature = value.value("missingFeature", "");
            // signatureOf() yields at least the manifest's line, so an entry without a signature
            // could not match.
            if (!entry.signature.empty()) read_.emplace(uri, std::move(entry));
        }
    } catch (const nlohmann::json::exception&) {
        read_.clear(); // a value of the wrong type: scanned afresh
    }
}

std::string Lv2CatalogueCache::signatureOf(const LilvPlugin* plugin) {
    // lilv lists the files in no fixed order, and the manifest among them.
    std::vector<std::filesystem::path> files{
        (pathOf(lilv_plugin_get_bundle_uri(plugin)) / "manifest.ttl").lexically_normal()};
    const LilvNodes* data = lilv_plugin_get_data_uris(plugin);
    LILV_FOREACH(nodes, i, data) {
        files.push_back(pathOf(lilv_nodes_get(data, i)).lexically_normal());
    }
    // Sorting makes the signature independent of lilv's order, and unique() needs equal paths side
    // by side to drop the second manifest.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::string signature;
    for (const auto& file : files)
        addFile(signature, file);
    return signature;
}

const Lv2CatalogueCache::Entry* Lv2CatalogueCache::find(const std::string& uri,
                                                        const std::string& signature) {
    auto found = read_.find(uri);
    if (found == read_.end() || found->second.signature != signature) return nullptr;
    // The copy marks the entry as still in use. The pointer leads into kept_, whose map nodes stay
    // put when others are added.
    return &(kept_[uri] = found->second);
}

void Lv2CatalogueCache::put(const std::string& uri, Entry entry) {
    kept_[uri] = std::move(entry);
    changed_ = true;
}

// Without a put(), kept_ holds only copies from read_, so equal sizes mean equal contents; 200
// entries read and 199 found still cause a write.
void Lv2CatalogueCache::save() {
    // Plug-ins gone since the last run drop out as well.
    if (!changed_ && kept_.size() == read_.size()) return;
    nlohmann::json plugins = nlohmann::json::object();
    for (const auto& [uri, entry] : kept_) {
        plugins[uri] = {{"signature", entry.signature},
                        {"listed", entry.listed},
                        {"name", entry.name},
                        {"maker", entry.maker},
                        {"missingFeature", entry.missingFeature}};
    }
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    // Invalid UTF-8 is replaced, where the default handler would make dump() throw.
    const std::string text = nlohmann::json{{"plugins", plugins}}.dump(
        1, '\t', false, nlohmann::json::error_handler_t::replace);
    // After a failed write both members stay as they were, so another save() tries again.
    if (writeFileAtomically(file_, text)) {
        read_ = kept_;
        changed_ = false;
    }
}

} // namespace tessiro
