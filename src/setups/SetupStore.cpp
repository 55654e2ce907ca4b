#include "setups/SetupStore.h"

#include "util/AtomicFile.h"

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

bool writeSetup(const std::filesystem::path& stateFolder, int index, const SetupFile& setup) {
    std::error_code ec;
    std::filesystem::create_directories(setupFolder(stateFolder), ec);
    if (ec) return false;
    return writeFileAtomically(setupFile(stateFolder, index), encodeSetupFile(setup));
}

std::optional<SetupFile> readSetup(const std::filesystem::path& stateFolder, int index) {
    auto bytes = readWholeFile(setupFile(stateFolder, index));
    if (!bytes) return {};
    return decodeSetupFile(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool renameSetup(const std::filesystem::path& stateFolder, int index, const std::string& name) {
    auto bytes = readWholeFile(setupFile(stateFolder, index));
    if (!bytes) return false;
    auto renamed = renameSetupFile(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), name);
    return renamed && writeFileAtomically(setupFile(stateFolder, index), *renamed);
}

std::array<std::optional<std::string>, setupPlaceCount>
loadSetupNames(const std::filesystem::path& stateFolder) {
    std::array<std::optional<std::string>, setupPlaceCount> names;
    for (int i = 0; i < setupPlaceCount; ++i) {
        if (auto setup = readSetup(stateFolder, i)) names[i] = std::move(setup->name);
    }
    return names;
}

} // namespace tessiro
