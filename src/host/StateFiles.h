#pragma once

#include "util/PlistValue.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tessiro {

// A sampler's state comes to a few megabytes; a larger file reads as no state.
inline constexpr std::uintmax_t stateFileLimit = 32 << 20;

// stateFolder/"slot-N.plist" with N = slotId + 1.
std::filesystem::path stateFile(const std::filesystem::path& stateFolder, int slotId);
// Where the files of the slot's state are kept, relative to the state folder:
// "lv2-files/slot-N".
std::string slotFilesFolder(int slotId);

// The state as a binary property list, replacing the file at once; creates the folder.
// False when the state cannot be serialised or the file cannot be written.
bool writeStateFile(const std::filesystem::path& stateFolder, int slotId,
                    const PlistDictionary& state);
// Absent when the file is missing, unreadable or not a dictionary with string keys.
std::optional<PlistDictionary> readStateFile(const std::filesystem::path& stateFolder, int slotId);
// Removes what killed writes of state files left behind (see removeStaleTemporaryFiles).
void removeStaleStateTemporaries(const std::filesystem::path& stateFolder);
// readStateFile for start-up: a file that is there but cannot be used (too large, no
// dictionary) is moved aside with a diagnostic line, so that the next write of that slot
// does not destroy what a musician had.
std::optional<PlistDictionary> loadStateFile(const std::filesystem::path& stateFolder, int slotId);
// True when no file is left (a missing file is no error).
bool removeStateFile(const std::filesystem::path& stateFolder, int slotId);

} // namespace tessiro
