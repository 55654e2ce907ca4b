/*
 * Turns the body of a release feed into typed entries and prepares its texts for display. A lookup
 * decodes the whole feed first, then picks one application and checks its version text. Failure at
 * any stage comes back as an empty optional, so callers cannot tell a malformed feed from a
 * missing entry.
 */
#include "updates/OrloRelease.h"

#include <nlohmann/json.hpp>

namespace tessiro {

namespace {

using Json = nlohmann::json;

// A missing or null optional member is absent; any other non-string spoils the feed.
bool readOptionalString(const Json& entry, const char* key, std::optional<std::string>& out) {
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

std::optional<OrloReleaseInfo> readEntry(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto version = entry.find("version");
    auto url = entry.find("url");
    if (version == entry.end() || !version->is_string()) return std::nullopt;
    if (url == entry.end() || !url->is_string()) return std::nullopt;
    OrloReleaseInfo info{version->get<std::string>(), url->get<std::string>(), {}, {}};
    if (!readOptionalString(entry, "notes_pl", info.notesPl)) return std::nullopt;
    if (!readOptionalString(entry, "notes_en", info.notesEn)) return std::nullopt;
    return info;
}

} // namespace

std::optional<OrloReleaseFeed> decodeReleaseFeed(std::string_view body) {
    // With exceptions off, a syntax error gives a discarded value, which is not an object and so
    // fails the next test.
    const Json root = Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
    if (!root.is_object()) return std::nullopt;
    auto apps = root.find("apps");
    if (apps == root.end() || !apps->is_object()) return std::nullopt;
    OrloReleaseFeed feed;
    for (auto it = apps->begin(); it != apps->end(); ++it) {
        auto info = readEntry(it.value());
        if (!info) return std::nullopt;
        feed.apps.emplace(it.key(), std::move(*info));
    }
    return feed;
}

std::optional<OrloReleaseInfo> releaseEntry(std::string_view body, const std::string& appKey) {
    auto feed = decodeReleaseFeed(body);
    if (!feed) return std::nullopt;
    auto it = feed->apps.find(appKey);
    // The version is checked only for the requested application, so another entry's odd version
    // does not matter here.
    if (it == feed->apps.end() || !isPlainVersionText(it->second.version)) return std::nullopt;
    return it->second;
}

bool isPlainVersionText(std::string_view version) {
    if (version.empty() || version.size() > 32) return false;
    for (char c : version) {
        bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                     c == '.' || c == '+' || c == '-';
        if (!plain) return false;
    }
    return true;
}

std::string displayableNotes(std::string_view notes, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(notes.size(), maxBytes));
    for (size_t i = 0; i < notes.size(); ++i) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative, pass as control
        // characters and be dropped.
        unsigned char c = static_cast<unsigned char>(notes[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) continue;
        out += char(c);
    }
    if (out.size() <= maxBytes) return out;
    // For "abcé" (5 bytes) and a limit of 4, index 4 is the second byte of "é", so the cut moves
    // back to 3 and leaves "abc…".
    size_t cut = maxBytes;
    // Back up to the first byte of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
        --cut;
    out.resize(cut);
    out += "…";
    return out;
}

} // namespace tessiro
