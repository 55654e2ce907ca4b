/*
 * Builds each set of paths from the XDG helpers or one given folder, in the field order of
 * FileLocations.
 */
#include "util/FileLocations.h"

#include "util/XdgPaths.h"

namespace tessiro {

FileLocations FileLocations::xdg() {
    return {configHome() / "Tessiro" / "preferences.json", applicationSupportFolder(),
            defaultRecordingsFolder()};
}

FileLocations FileLocations::inSession(const std::filesystem::path& folder) {
    return {folder / "preferences.json", folder, folder / "Recordings"};
}

} // namespace tessiro
