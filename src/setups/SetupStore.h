#pragma once

#include "setups/SetupFormat.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace tessiro {

inline constexpr int setupPlaceCount = 10;

// stateFolder/"Zestawy".
std::filesystem::path setupFolder(const std::filesystem::path& stateFolder);
// Place index 0-9 → "zestaw-01.json" … "zestaw-10.json".
std::filesystem::path setupFile(const std::filesystem::path& stateFolder, int index);

// Creates the folders as needed and replaces the file at once. False on any error.
bool writeSetup(const std::filesystem::path& stateFolder, int index, const SetupFile& setup);
// Absent when the file is missing or unreadable.
std::optional<SetupFile> readSetup(const std::filesystem::path& stateFolder, int index);
// Gives the stored setup another name and keeps everything else as it is in the file. False
// when the file is missing or unreadable, or cannot be replaced.
bool renameSetup(const std::filesystem::path& stateFolder, int index, const std::string& name);

// The names on the ten setup buttons; absent for a missing or unreadable file.
std::array<std::optional<std::string>, setupPlaceCount>
loadSetupNames(const std::filesystem::path& stateFolder);

} // namespace tessiro
