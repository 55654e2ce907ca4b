#pragma once

#include <lilv/lilv.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tessiro {

class Lv2Instance;

// User presets saved as ordinary LV2 preset bundles, where other LV2 hosts find them too.
namespace lv2PresetSaving {

// A name made only of ASCII letters, digits, '-' and '_' (Polish letters lose their marks),
// at most 48 characters, never empty: whatever the user typed, it names one file or folder
// directly inside the preset folder.
std::string safeName(const std::string& name);
// The bundle folder for a preset: "<plug-in>_<preset>.lv2".
std::string bundleName(const std::string& pluginName, const std::string& presetName);

struct Saved {
    std::string uri;           // the preset as lilv lists it
    std::filesystem::path ttl; // the preset's own file
};
// Main thread: writes the instance's current state as preset `name` into the world's preset
// folder and loads it into the world. A preset of the same name is replaced; one of another
// name whose safe name is the same is kept, and the new one gets a folder of its own.
// Absent when it could not be written.
std::optional<Saved> save(Lv2Instance& instance, const std::string& name);
// Under the world's lock: (re)reads a preset file written by save(), here or in another
// process; returns its URI.
std::string loadSaved(LilvWorld* world, const std::filesystem::path& ttl);

} // namespace lv2PresetSaving

} // namespace tessiro
