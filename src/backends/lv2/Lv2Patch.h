#pragma once

#include "platform/PluginEditor.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

// LV2 patch messages, as hosts and plug-ins exchange parameters through atom ports.
namespace lv2Patch {

// Atoms forged here fit a buffer of this many bytes (paths included).
inline constexpr std::uint32_t maxMessageBytes = 4096;

struct Buffer {
    alignas(8) std::uint8_t bytes[maxMessageBytes];
    const LV2_Atom& atom() const { return *reinterpret_cast<const LV2_Atom*>(bytes); }
};

// patch:Set of `property` to the path `path`. False when it does not fit.
bool forgeSetPath(Buffer& buffer, const std::string& property, const std::string& path);
// patch:Get without a property: the plug-in answers with every parameter it has.
void forgeGetAll(Buffer& buffer);

struct PathValue {
    std::string property;
    std::string path;
};
// The property and path of a patch:Set whose value is a path (or a string or URI naming a
// file); absent for anything else.
std::optional<PathValue> readSetPath(const LV2_Atom& atom);

// The plug-in's patch:writable parameters of type atom:Path, by label. Under the world's lock.
std::vector<FileParameterInfo> fileParameters(LilvWorld* world, const LilvPlugin* plugin);
// Whether the plug-in names any patch:writable or patch:readable parameter. Under the lock.
bool hasPatchParameters(LilvWorld* world, const LilvPlugin* plugin);

// The file extensions a description of file types stands for: the names plug-ins use
// ("audiosample", "sf2", …, comma-separated) or plain extensions; anything else is left out.
std::vector<std::string> extensionsFor(const std::string& fileTypes);

} // namespace lv2Patch

} // namespace tessiro
