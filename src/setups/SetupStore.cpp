/*
 * Keeps the numbered setup files on disk, turning a place index into a path and moving whole files
 * through size-capped reads and atomic replacement. Loading funnels through readSetup, which tells
 * an empty place from a damaged one and logs the latter; the button list and the name list are
 * built on it. Renaming works on the file's text instead, without building a SetupFile. Nothing is
 * cached, so each call sees the disk as it is then.
 */
#include "setups/SetupStore.h"

#include "util/AtomicFile.h"
#include "util/Diagnostics.h"

#include <cassert>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace tessiro {

std::filesystem::path setupFolder(const std::filesystem::path& stateFolder) {
    return stateFolder / "Zestawy";
}

std::filesystem::path setupFile(const std::filesystem::path& stateFolder, int index) {
    assert(index >= 0 && index < setupPlaceCount);
    char name[32];
    std::snprintf(name, sizeof name, "zestaw-%02d.json", index + 1);
    return setupFolder(stateFolder) / name;
}

// Both numbers shift from zero-based to one-based: index 2 with slotId 4 gives
// "Zestawy/zestaw-03/slot-5". Having no extension, the setup's folder can sit beside its
// "zestaw-03.json".
std::string setupFilesFolder(int index, int slotId) {
    assert(index >= 0 && index < setupPlaceCount);
    char name[48];
    std::snprintf(name, sizeof name, "Zestawy/zestaw-%02d/slot-%d", index + 1, slotId + 1);
    return name;
}

bool writeSetup(const std::filesystem::path& stateFolder, int index, const SetupFile& setup) {
    std::error_code ec;
    // A folder that already exists leaves ec clear, so only a real failure ends the write here.
    std::filesystem::create_directories(setupFolder(stateFolder), ec);
    if (ec) return false;
    return writeFileAtomically(setupFile(stateFolder, index), encodeSetupFile(setup));
}

std::optional<SetupFile> readSetup(const std::filesystem::path& stateFolder, int index,
                                   SetupDamage* damage) {
    SetupDamage ignored;
    SetupDamage& why = damage ? *damage : ignored;
    // Reset before any return, so a missing file reports none even when the caller reuses a
    // variable that held earlier damage.
    why = SetupDamage::none;
    const auto path = setupFile(stateFolder, index);
    const std::string name = path.filename().string();
    ReadFailure failure;
    auto bytes = readWholeFile(path, setupFileLimit, &failure);
    if (!bytes) {
        if (failure == ReadFailure::missing) return {};
        why = failure == ReadFailure::tooLarge ? SetupDamage::tooLarge : SetupDamage::unreadable;
        diagnostic(why == SetupDamage::tooLarge
                       ? "Plik zestawu " + name + " jest za duży, pominięto go"
                       : "Nie udało się odczytać pliku zestawu " + name);
        return {};
    }
    std::vector<ClampedMember> clamped;
    auto setup = decodeSetupFile(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &clamped);
    if (!setup) {
        why = SetupDamage::unreadable;
        diagnostic("Plik zestawu " + name + " jest uszkodzony, pominięto go");
        return {};
    }
    // Clamped values do not count as damage: the setup is still returned, with one diagnostic line
    // per replaced value.
    for (const auto& c : clamped)
        diagnostic(clampedMemberLine(name, c));
    return setup;
}

void removeStaleSetupTemporaries(const std::filesystem::path& stateFolder) {
    removeStaleTemporaryFiles(setupFolder(stateFolder), [&](std::string_view name) {
        for (int i = 0; i < setupPlaceCount; ++i)
            if (name == setupFile(stateFolder, i).filename().string()) return true;
        return false;
    });
}

std::array<SetupPlace, setupPlaceCount> readSetupPlaces(const std::filesystem::path& stateFolder) {
    std::array<SetupPlace, setupPlaceCount> places;
    for (int i = 0; i < setupPlaceCount; ++i) {
        auto& place = places[size_t(i)];
        // A place ends with a name or a damage, not both; a missing file leaves it with neither.
        if (auto setup = readSetup(stateFolder, i, &place.damage))
            place.name = std::move(setup->name);
    }
    return places;
}

bool renameSetup(const std::filesystem::path& stateFolder, int index, const std::string& name) {
    auto bytes = readWholeFile(setupFile(stateFolder, index), setupFileLimit);
    if (!bytes) return false;
    // Writing back a decoded setup would lose any state that decodeSetupFile cannot read, so the
    // rename edits the raw text.
    auto renamed = renameSetupFile(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), name);
    return renamed && writeFileAtomically(setupFile(stateFolder, index), *renamed);
}

std::array<std::optional<std::string>, setupPlaceCount>
loadSetupNames(const std::filesystem::path& stateFolder) {
    std::array<std::optional<std::string>, setupPlaceCount> names;
    auto places = readSetupPlaces(stateFolder);
    // The damage is dropped here, so a missing file and a damaged one look alike to the caller.
    for (int i = 0; i < setupPlaceCount; ++i)
        names[size_t(i)] = std::move(places[size_t(i)].name);
    return names;
}

} // namespace tessiro
