#include "midi/ControlMappingFormat.h"

#include "util/Diagnostics.h"
#include "util/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>
#include <optional>
#include <utility>

namespace tessiro {

namespace {

using Json = nlohmann::json;

struct TargetName {
    ControlTarget kind;
    std::string_view name;
    int places; // valid indexes: 0..places-1
};

constexpr std::array<TargetName, 7> targetNames = {{
    {ControlTarget::slotLevel, "slotLevel", 8},
    {ControlTarget::slotMute, "slotMute", 8},
    {ControlTarget::slotHold, "slotHold", 8},
    {ControlTarget::masterVolume, "masterVolume", 1},
    {ControlTarget::setup, "setup", 10},
    {ControlTarget::startStop, "startStop", 1},
    {ControlTarget::panic, "panic", 1},
}};

const TargetName& nameOf(ControlTarget kind) {
    for (const auto& t : targetNames) {
        if (t.kind == kind) return t;
    }
    return targetNames.back();
}

std::optional<std::int64_t> integerMember(const Json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_number_integer()) return {};
    return it->get<std::int64_t>();
}

std::optional<ControlMapping> readMapping(const Json& j) {
    if (!j.is_object()) return {};
    auto target = j.find("target");
    if (target == j.end() || !target->is_string()) return {};
    const TargetName* kind = nullptr;
    for (const auto& t : targetNames) {
        if (t.name == target->get<std::string>()) kind = &t;
    }
    const auto index = integerMember(j, "index");
    const auto channel = integerMember(j, "channel");
    const auto controller = integerMember(j, "controller");
    const auto note = integerMember(j, "note");
    if (!kind || !index || *index < 0 || *index >= kind->places || !channel || *channel < 1 ||
        *channel > 16 || controller.has_value() == note.has_value()) {
        return {};
    }
    ControlMapping m;
    m.target = {kind->kind, int(*index)};
    m.source.note = note.has_value();
    m.source.number = int(note ? *note : *controller);
    m.source.channel = int(*channel);
    const int highest = note ? 127 : highestMappableController;
    if (m.source.number < 0 || m.source.number > highest) return {};
    if (j.contains("sourceUID")) {
        const auto uid = integerMember(j, "sourceUID");
        if (!uid || *uid < std::numeric_limits<std::int32_t>::min() ||
            *uid > std::numeric_limits<std::int32_t>::max()) {
            return {};
        }
        m.source.sourceUID = std::int32_t(*uid);
    }
    return m;
}

} // namespace

std::string encodeControlMappings(const ControlMappings& mappings) {
    JsonWriter w;
    w.beginArray();
    for (const ControlMapping& m : mappings) {
        w.beginObject();
        w.key("target").string(nameOf(m.target.kind).name);
        w.key("index").integer(m.target.index);
        w.key(m.source.note ? "note" : "controller").integer(m.source.number);
        w.key("channel").integer(m.source.channel);
        if (m.source.sourceUID) w.key("sourceUID").integer(*m.source.sourceUID);
        w.endObject();
    }
    w.endArray();
    return w.take();
}

ControlMappings decodeControlMappings(std::string_view json) {
    ControlMappings out;
    const Json j = Json::parse(json, nullptr, false);
    if (!j.is_array()) {
        diagnostic("Nie udało się odczytać przypisań kontrolerów MIDI: zły format");
        return out;
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (auto m = readMapping(j[i])) {
            out.push_back(*m);
        } else {
            diagnostic("Przypisanie kontrolera MIDI " + std::to_string(i + 1) +
                       " ma złe wartości, pominięto");
        }
    }
    return out;
}

} // namespace tessiro
