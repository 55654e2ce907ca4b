#include "util/XdgPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace tessiro {

namespace {

std::filesystem::path home() {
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

} // namespace

std::filesystem::path configHome() {
    return fromEnv("XDG_CONFIG_HOME", home() / ".config");
}

std::filesystem::path dataHome() {
    return fromEnv("XDG_DATA_HOME", home() / ".local" / "share");
}

std::filesystem::path applicationSupportFolder() {
    return dataHome() / "Tessiro";
}

} // namespace tessiro
