/*
 * Decides whether updates apply to this installation, where the feed lies, whether one version is
 * newer than another and whether a download link is acceptable. The functions keep no state and
 * report bad input through false or an empty optional. The feed host and the download link pass
 * the same authority check, so both follow one rule for hosts and ports.
 */
#include "updates/OrloUpdate.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tessiro::OrloUpdate {

namespace {

std::vector<std::int64_t> pieces(std::string_view version) {
    std::vector<std::int64_t> out;
    while (!version.empty()) {
        size_t dot = version.find('.');
        std::string_view piece = version.substr(0, dot);
        if (!piece.empty()) {
            // std::from_chars does not accept a leading plus, so it is removed first.
            if (piece.front() == '+') piece.remove_prefix(1);
            std::int64_t n = 0;
            auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
            bool whole = ec == std::errc() && end == piece.data() + piece.size() && !piece.empty();
            // A piece that is not entirely a number counts as 0: "2.0b" gives 2 and 0. Empty
            // pieces are skipped, so "1..2" gives 1 and 2.
            out.push_back(whole ? n : 0);
        }
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return out;
}

bool isHostChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '-';
}

// host[:port], the host of letters, digits, dots and hyphens.
bool isPlainAuthority(std::string_view authority) {
    size_t colon = authority.find(':');
    std::string_view host = authority.substr(0, colon);
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') {
        return false;
    }
    for (char c : host)
        if (!isHostChar(c)) return false;
    if (colon == std::string_view::npos) return true;
    std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        // Only the text is lowered, so the prefix must be passed in lower case.
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

bool isNewer(std::string_view candidate, std::string_view current) {
    auto a = pieces(candidate);
    auto b = pieces(current);
    size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Missing pieces count as 0, so "1.4" equals "1.4.0"; numeric comparison puts "1.10" above
        // "1.9".
        std::int64_t x = i < a.size() ? a[i] : 0;
        std::int64_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

bool decideAvailable(const char* appSandboxContainerID, const char* flatpakID) {
    // A variable that is set but empty counts as not set.
    return !(appSandboxContainerID && *appSandboxContainerID) && !(flatpakID && *flatpakID);
}

bool isAvailable() {
    return decideAvailable(std::getenv("APP_SANDBOX_CONTAINER_ID"), std::getenv("FLATPAK_ID"));
}

std::optional<std::string> feedURL(std::string_view host, bool plainHttpForTesting) {
    if (!isPlainAuthority(host)) return std::nullopt;
    return std::string(plainHttpForTesting ? "http://" : "https://") + std::string(host) +
           "/wersje.json";
}

bool isDownloadAddress(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() > 2048 || !startsWithNoCase(url, scheme)) return false;
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '\\' || c == '"' || c == '<' || c == '>') return false;
    }
    std::string_view rest = url.substr(scheme.size());
    // Without a path, query or fragment this is npos, and substr then takes the whole rest as the
    // authority.
    size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    // No user part: "https://good.example@evil.example" reads as the first host but opens the
    // second.
    return isPlainAuthority(authority);
}

} // namespace tessiro::OrloUpdate
