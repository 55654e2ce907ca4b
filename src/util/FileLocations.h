#pragma once

#include <filesystem>

namespace tessiro {

// Where Tessiro keeps its files: the XDG folders, or, under a session manager, the session's
// own folder and nothing outside it. The one place that decides it.
struct FileLocations {
    std::filesystem::path preferencesFile;
    // Slot sounds and the setups folder.
    std::filesystem::path stateFolder;

    // $XDG_CONFIG_HOME/Tessiro/preferences.json and $XDG_DATA_HOME/Tessiro.
    static FileLocations xdg();
    // folder/preferences.json, and the slot sounds and setups in folder itself.
    static FileLocations inSession(const std::filesystem::path& folder);
};

} // namespace tessiro
