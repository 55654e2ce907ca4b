#pragma once

#include <filesystem>

namespace tessiro {

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path dataHome();
// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path cacheHome();
// What Tessiro can rebuild at any time, such as its catalogue of plug-ins: cacheHome()/Tessiro.
std::filesystem::path cacheFolder();
// Where Tessiro keeps slot states and setups: dataHome()/Tessiro.
std::filesystem::path applicationSupportFolder();
// The user's music folder (XDG_MUSIC_DIR of user-dirs.dirs), else ~/Music.
std::filesystem::path musicFolder();
// Where LV2 hosts keep the user's own presets: ~/.lv2.
std::filesystem::path userLv2Folder();
// Where recordings go until the user chooses a folder: musicFolder()/Tessiro.
std::filesystem::path defaultRecordingsFolder();

} // namespace tessiro
