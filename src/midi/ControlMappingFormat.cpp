/*
 * Converts controller mappings and a slot's parameter controls to and from JSON. Both formats
 * describe the source of a control with the same members, so they share readSource() and
 * writeSource(). Entries are checked one by one on reading: a bad one is dropped and the others
 * survive. The member names written here must stay the same as those read, or stored settings no
 * longer load.
 */
#include "midi/ControlMappingFormat.h"

#include "util/Diagnostics.h"
#include "util/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>

namespace tessiro {

namespace {

using Json = nlohmann::json;

// One row serves both directions, encoding and decoding. Renaming a target makes entries stored
// under the old name unreadable.
struct TargetName {
    ControlTarget kind;
    std::string_view name;
    int places; // valid indexes: 0..places-1
};

// pluginParameter has no row: those controls are stored per slot through writeParameterControls().
// A new kind needs a row here and a larger array size.
constexpr std::array<TargetName, 7> targetNames = {{
    {ControlTarget::slotLevel, "slotLevel", 8},
    {ControlTarget::slotMute, "slotMute", 8},
    {ControlTarget::slotHold, "slotHold", 8},
    {ControlTarget::masterVolume, "masterVolume", 1},
    {ControlTarget::setup, "setup", 10},
    {ControlTarget::startStop, "startStop", 1},
    {ControlTarget::panic, "panic", 1},
}};

// Expects a kind that has a row; the last row is only there so that a reference can be returned.
const TargetName& nameOf(ControlTarget kind) {
    for (const auto& t : targetNames) {
        if (t.kind == kind) return t;
    }
    return targetNames.back();
}

// Empty both for a missing member and for one of another type: 7.0 and "7" are not integers here.
// Callers that must tell the two apart check contains() themselves.
std::optional<std::int64_t> integerMember(const Json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_number_integer()) return {};
    return it->get<std::int64_t>();
}

// The source members of an entry: "controller" or "note", "channel" and perhaps "sourceUID".
std::optional<ControlSource> readSource(const Json& j) {
    const auto channel = integerMember(j, "channel");
    const auto controller = integerMember(j, "controller");
    const auto note = integerMember(j, "note");
    // Comparing the two has_value() results rejects an entry with both a controller and a note as
    // well as one with neither.
    if (!channel || *channel < 1 || *channel > 16 || controller.has_value() == note.has_value()) {
        return {};
    }
    ControlSource s;
    s.note = note.has_value();
    const std::int64_t number = note ? *note : *controller;
    // The limit depends on the kind: number 120 is valid as a note but not as a controller.
    const int highest = note ? 127 : highestMappableController;
    if (number < 0 || number > highest) return {};
    s.number = int(number);
    s.channel = int(*channel);
    // Absence means any input, so a malformed value must reject the entry; ignoring it would widen
    // the mapping to every input.
    if (j.contains("sourceUID")) {
        const auto uid = integerMember(j, "sourceUID");
        if (!uid || *uid < std::numeric_limits<std::int32_t>::min() ||
            *uid > std::numeric_limits<std::int32_t>::max()) {
            return {};
        }
        s.sourceUID = std::int32_t(*uid);
    }
    return s;
}

// Needs an open object in the writer. An absent sourceUID is left out rather than written as null,
// which readSource() would reject.
void writeSource(JsonWriter& w, const ControlSource& source) {
    w.key(source.note ? "note" : "controller").integer(source.number);
    w.key("channel").integer(source.channel);
    if (source.sourceUID) w.key("sourceUID").integer(*source.sourceUID);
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
    // The index is required even for targets with one place, where only 0 passes. A setup index of
    // 9 is valid, a slotMute index of 8 is not.
    if (!kind || !index || *index < 0 || *index >= kind->places) return {};
    auto source = readSource(j);
    if (!source) return {};
    return ControlMapping{*source, {kind->kind, int(*index)}};
}

} // namespace

std::string encodeControlMappings(const ControlMappings& mappings) {
    JsonWriter w;
    w.beginArray();
    for (const ControlMapping& m : mappings) {
        w.beginObject();
        w.key("target").string(nameOf(m.target.kind).name);
        w.key("index").integer(m.target.index);
        writeSource(w, m.source);
        w.endObject();
    }
    w.endArray();
    return w.take();
}

ControlMappings decodeControlMappings(std::string_view json) {
    ControlMappings out;
    // With exceptions switched off, unparsable text gives a discarded value. That is no array
    // either, so the check below covers both broken text and JSON of the wrong shape.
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

// Writes into the caller's writer, so the array can sit inside a larger document.
void writeParameterControls(JsonWriter& w, const ParameterControls& controls) {
    w.beginArray();
    for (const ParameterControl& c : controls) {
        w.beginObject();
        w.key("parameter").integer(c.parameter);
        writeSource(w, c.source);
        w.endObject();
    }
    w.endArray();
}

// The value must be an array, or null, which counts as empty; indexing another kind by number
// throws.
ParameterControls readParameterControls(const nlohmann::json& array,
                                        std::vector<std::size_t>* bad) {
    ParameterControls out;
    for (std::size_t i = 0; i < array.size(); ++i) {
        const Json& j = array[i];
        std::optional<ControlSource> source;
        std::optional<std::int64_t> parameter;
        if (j.is_object()) {
            source = readSource(j);
            parameter = integerMember(j, "parameter");
        }
        // Only accepted entries count: if the first entry for parameter 3 has channel 17 and is
        // dropped, a later valid one for parameter 3 is kept.
        const bool repeated =
            parameter && std::any_of(out.begin(), out.end(), [&](const ParameterControl& c) {
                return c.parameter == *parameter;
            });
        // Checked in 64 bits before narrowing, as 4294967299 would otherwise wrap to parameter 3.
        if (!source || !parameter || *parameter < 0 ||
            *parameter > std::numeric_limits<std::uint32_t>::max() || repeated) {
            if (bad) bad->push_back(i);
            continue;
        }
        out.push_back({std::uint32_t(*parameter), *source});
    }
    return out;
}

} // namespace tessiro
