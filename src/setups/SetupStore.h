#pragma once

#include "setups/SetupFormat.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tessiro {

inline constexpr int setupPlaceCount = 10;
// Eight sampler states come to tens of megabytes; a larger file is taken as damaged.
inline constexpr std::uintmax_t setupFileLimit = 64 << 20;

// Why a setup file that is there cannot be used.
enum class SetupDamage { none, unreadable, tooLarge };

// What one place holds: a readable setup's name, or the damage of a file that is there.
struct SetupPlace {
    std::optional<std::string> name;
    SetupDamage damage = SetupDamage::none;
};

// stateFolder/"Zestawy".
std::filesystem::path setupFolder(const std::filesystem::path& stateFolder);
// Place index 0-9 → "zestaw-01.json" … "zestaw-10.json".
std::filesystem::path setupFile(const std::filesystem::path& stateFolder, int index);
// The setup's own folder for the files of a slot's state, relative to the state folder:
// "Zestawy/zestaw-01/slot-1" for place index 0, slot id 0.
std::string setupFilesFolder(int index, int slotId);

// Creates the folders as needed and replaces the file at once. False on any error.
bool writeSetup(const std::filesystem::path& stateFolder, int index, const SetupFile& setup);
// Absent when the file is missing or unreadable; `damage` tells a file that is there but
// unreadable or too large (a diagnostic line names it).
std::optional<SetupFile> readSetup(const std::filesystem::path& stateFolder, int index,
                                   SetupDamage* damage = nullptr);
// Gives the stored setup another name and keeps everything else as it is in the file. False
// when the file is missing or unreadable, or cannot be replaced.
bool renameSetup(const std::filesystem::path& stateFolder, int index, const std::string& name);

// Removes what killed writes of setup files left behind (see removeStaleTemporaryFiles).
void removeStaleSetupTemporaries(const std::filesystem::path& stateFolder);

// The ten places as the setup buttons show them.
std::array<SetupPlace, setupPlaceCount> readSetupPlaces(const std::filesystem::path& stateFolder);

// The names on the ten setup buttons; absent for a missing or unreadable file.
std::array<std::optional<std::string>, setupPlaceCount>
loadSetupNames(const std::filesystem::path& stateFolder);

} // namespace tessiro
