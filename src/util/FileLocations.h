#pragma once

#include <filesystem>

namespace tessiro {

// Where Tessiro keeps its files: the XDG folders, or, under a session manager, the session's
// own folder and nothing outside it. The one place that decides it.
struct FileLocations {
    std::filesystem::path preferencesFile;
    // Slot sounds and the setups folder.
    std::filesystem::path stateFolder;
    // Where recordings go until the user chooses a folder.
    std::filesystem::path recordingsFolder;

    // $XDG_CONFIG_HOME/Tessiro/preferences.json, $XDG_DATA_HOME/Tessiro and the music folder's
    // Tessiro.
    static FileLocations xdg();
    // folder/preferences.json, the slot sounds and setups in folder itself, and
    // folder/Recordings.
    static FileLocations inSession(const std::filesystem::path& folder);
};

} // namespace tessiro
