#include "util/FileLocations.h"

#include "util/XdgPaths.h"

namespace tessiro {

FileLocations FileLocations::xdg() {
    return {configHome() / "Tessiro" / "preferences.json", applicationSupportFolder()};
}

FileLocations FileLocations::inSession(const std::filesystem::path& folder) {
    return {folder / "preferences.json", folder};
}

} // namespace tessiro
