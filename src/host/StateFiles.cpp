/*
 * Stores each slot's plug-in state as a binary property list in its own file, and reads, checks
 * and removes those files. Slot ids count from 0 but file names from 1, so id 0 is slot-1.plist.
 */
#include "host/StateFiles.h"

#include "platform/SharedTypes.h"
#include "util/AtomicFile.h"
#include "util/Diagnostics.h"
#include "util/PlistCodec.h"

#include <string>
#include <system_error>

namespace tessiro {

std::filesystem::path stateFile(const std::filesystem::path& stateFolder, int slotId) {
    return stateFolder / ("slot-" + std::to_string(slotId + 1) + ".plist");
}

std::string slotFilesFolder(int slotId) {
    return "lv2-files/slot-" + std::to_string(slotId + 1);
}

bool writeStateFile(const std::filesystem::path& stateFolder, int slotId,
                    const PlistDictionary& state) {
    // Encoded before the disk is touched, so a state that cannot be encoded leaves the old file as
    // it was.
    auto bytes = encodeBinaryPlist(state);
    if (!bytes) return false;
    std::error_code ec;
    std::filesystem::create_directories(stateFolder, ec);
    if (ec) return false;
    return writeFileAtomically(stateFile(stateFolder, slotId), *bytes);
}

// Missing, unreadable and undecodable files all give an empty result here, and the file stays
// where it is; loadStateFile tells them apart.
std::optional<PlistDictionary> readStateFile(const std::filesystem::path& stateFolder, int slotId) {
    auto bytes = readWholeFile(stateFile(stateFolder, slotId), stateFileLimit);
    if (!bytes) return {};
    return decodePlistDictionary(*bytes);
}

// Matches just the names of the slots' own state files, so temporaries of other files in the
// folder are left alone.
void removeStaleStateTemporaries(const std::filesystem::path& stateFolder) {
    removeStaleTemporaryFiles(stateFolder, [&](std::string_view name) {
        for (int slot = 0; slot < slotCount; ++slot)
            if (name == stateFile(stateFolder, slot).filename().string()) return true;
        return false;
    });
}

std::optional<PlistDictionary> loadStateFile(const std::filesystem::path& stateFolder, int slotId) {
    const auto path = stateFile(stateFolder, slotId);
    ReadFailure failure;
    auto bytes = readWholeFile(path, stateFileLimit, &failure);
    // A missing file is the normal case of a slot never saved: nothing to set aside or log.
    if (!bytes && failure == ReadFailure::missing) return {};
    if (bytes) {
        if (auto state = decodePlistDictionary(*bytes)) return state;
    }
    // Moved away under another name, so that the next write for this slot does not replace it.
    auto aside = setFileAside(path);
    diagnostic("Nieczytelny plik stanu " + path.string() +
               (aside ? " przeniesiono do " + aside->string() : " – nie udało się go odłożyć"));
    return {};
}

bool removeStateFile(const std::filesystem::path& stateFolder, int slotId) {
    std::error_code ec;
    std::filesystem::remove(stateFile(stateFolder, slotId), ec);
    // A file that was not there counts as removed, since that sets no error.
    return !ec;
}

} // namespace tessiro
