#pragma once

#include "setups/SlotConfig.h"
#include "util/PlistValue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessiro {

// One slot of a stored setup: its configuration and, when it had one, its plug-in's sound.
struct SetupSlot {
    SlotConfig config;
    std::optional<PlistDictionary> state;

    bool operator==(const SetupSlot&) const = default;
};

// A stored setup: the name on its button and its slots in slot order (the program writes 8).
struct SetupFile {
    std::string name;
    std::vector<SetupSlot> slots;

    bool operator==(const SetupFile&) const = default;
};

// A value read outside its domain and the value taken instead, for a diagnostic line.
struct ClampedMember {
    std::size_t slot = 0; // the entry's index in the file
    std::string member;
    std::string read;
    std::string taken;

    bool operator==(const ClampedMember&) const = default;
};

// "<where>, slot N: <member> <read> poza zakresem, przyjęto <taken>".
std::string clampedMemberLine(std::string_view where, const ClampedMember& clamped);

// The exact bytes of a setup file. A state that cannot be serialised is left out.
std::string encodeSetupFile(const SetupFile& setup);
// Absent when the text is not a readable setup file. A state that is valid base64 but not a
// property-list dictionary leaves that slot without state; the file still reads. Values outside
// their domain are clamped into it and listed in `clamped` when given.
std::optional<SetupFile> decodeSetupFile(std::string_view json,
                                         std::vector<ClampedMember>* clamped = nullptr);
// The same setup file under another name: every slot, and every state's text exactly as it was
// in the file (one this program cannot decode, or an XML property list, included). Absent when
// the text is not a readable setup file.
std::optional<std::string> renameSetupFile(std::string_view json, const std::string& name);

// The "slots" preference: a JSON array of SlotConfig objects in the form setup files use.
std::string encodeSlotConfigs(const std::vector<SlotConfig>& configs);
std::optional<std::vector<SlotConfig>>
decodeSlotConfigs(std::string_view json, std::vector<ClampedMember>* clamped = nullptr);

} // namespace tessiro
