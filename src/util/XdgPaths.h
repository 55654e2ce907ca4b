#pragma once

#include <filesystem>

namespace tessiro {

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path dataHome();
// Where Tessiro keeps slot states and setups: dataHome()/Tessiro.
std::filesystem::path applicationSupportFolder();

} // namespace tessiro
