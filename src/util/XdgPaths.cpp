/*
 * Works out per-user folders from the environment, the password database and user-dirs.dirs; it
 * builds paths and creates nothing on disk. Nothing is cached, so a changed variable shows at the
 * next call.
 */
#include "util/XdgPaths.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace tessiro {

namespace {

std::filesystem::path home() {
    // An empty HOME counts as unset.
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// XDG says relative values are invalid and must be ignored.
std::filesystem::path fromEnv(const char* name, const std::filesystem::path& fallback) {
    const char* v = std::getenv(name);
    if (v && *v && std::filesystem::path(v).is_absolute()) return v;
    return fallback;
}

// The value of one XDG_*_DIR line of user-dirs.dirs: "$HOME/..." or an absolute path.
std::filesystem::path userDir(const std::string& key) {
    std::ifstream in(configHome() / "user-dirs.dirs");
    std::string line;
    const std::string prefix = key + "=\"";
    while (std::getline(in, line)) {
        // The size check keeps the quote that ends the prefix from also passing as the closing
        // quote, as in a line cut off right after it.
        if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        // The slash is dropped with the variable: appending "/Music" would count as an absolute
        // path and replace the home folder.
        if (value.rfind("$HOME/", 0) == 0) return home() / value.substr(6);
        // A relative value is passed over, and a later line for the same key may still match.
        if (std::filesystem::path(value).is_absolute()) return value;
    }
    // Also reached when the file cannot be opened; an empty path tells the caller to use its own
    // default.
    return {};
}

} // namespace

std::filesystem::path configHome() {
    return fromEnv("XDG_CONFIG_HOME", home() / ".config");
}

std::filesystem::path dataHome() {
    return fromEnv("XDG_DATA_HOME", home() / ".local" / "share");
}

std::filesystem::path cacheHome() {
    return fromEnv("XDG_CACHE_HOME", home() / ".cache");
}

std::filesystem::path cacheFolder() {
    return cacheHome() / "Tessiro";
}

std::filesystem::path applicationSupportFolder() {
    return dataHome() / "Tessiro";
}

std::filesystem::path musicFolder() {
    auto dir = userDir("XDG_MUSIC_DIR");
    return dir.empty() ? home() / "Music" : dir;
}

std::filesystem::path userLv2Folder() {
    return home() / ".lv2";
}

std::filesystem::path defaultRecordingsFolder() {
    return musicFolder() / "Tessiro";
}

} // namespace tessiro
