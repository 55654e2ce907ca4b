/*
 * Turns setups and plain lists of slot configs into JSON and back. Both forms share writeConfig
 * and readConfig, so a member added to one of the two has to be added to the other. Reading has
 * two grades of strictness: a missing or mistyped core member rejects the whole document, while a
 * value outside its domain, or a bad zone, velocity, switch or control entry, is replaced and
 * noted in the caller's list. Renaming decodes and encodes again, but carries each slot's state as
 * the text found in the file.
 */
#include "setups/SetupFormat.h"

#include "midi/ControlMappingFormat.h"
#include "util/Base64.h"
#include "util/JsonWriter.h"
#include "util/PlistCodec.h"
#include "util/Utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tessiro {

namespace {

using Json = nlohmann::json;

// Only what differs from passing everything unchanged: files of slots without it stay as they
// were.
void writeReceive(JsonWriter& w, const ReceiveFilter& r) {
    // A member left out is read back as the reader's fallback, so the defaults here and the
    // fallbacks in readReceive must agree. Changing a default also changes what existing files
    // mean.
    const ReceiveFilter d;
    if (r.curve != d.curve) w.key("velocityCurve").string(std::string(velocityCurveName(r.curve)));
    if (r.fixedVelocity != d.fixedVelocity) w.key("fixedVelocity").integer(r.fixedVelocity);
    if (r.lowVelocity != d.lowVelocity) w.key("lowVelocity").integer(r.lowVelocity);
    if (r.highVelocity != d.highVelocity) w.key("highVelocity").integer(r.highVelocity);
    if (!r.sustain) w.key("receiveSustain").boolean(false);
    if (!r.controllers) w.key("receiveControllers").boolean(false);
    if (!r.pitchBend) w.key("receivePitchBend").boolean(false);
    if (!r.aftertouch) w.key("receiveAftertouch").boolean(false);
    if (!r.programChange) w.key("receiveProgramChange").boolean(false);
}

void writeConfig(JsonWriter& w, const SlotConfig& c) {
    w.beginObject();
    w.key("pluginID").string(c.pluginID);
    w.key("channel").integer(c.channel);
    w.key("gainDb").number(c.gainDb);
    w.key("muted").boolean(c.muted);
    // The optional members appear only when set, so absent and set to zero or false stay distinct
    // after a round trip.
    if (c.sourceUID) w.key("sourceUID").integer(*c.sourceUID);
    if (c.extDeviceUID) w.key("extDeviceUID").string(*c.extDeviceUID);
    if (c.extFirst) w.key("extFirst").integer(*c.extFirst);
    if (c.extStereo) w.key("extStereo").boolean(*c.extStereo);
    if (c.midiOutUID) w.key("midiOutUID").integer(*c.midiOutUID);
    // A full zone without transposition writes nothing; readZone fills in the same three values.
    if (c.zone.lowNote != lowestNote) w.key("lowNote").integer(c.zone.lowNote);
    if (c.zone.highNote != highestNote) w.key("highNote").integer(c.zone.highNote);
    if (c.zone.transpose != 0) w.key("transpose").integer(c.zone.transpose);
    writeReceive(w, c.receive);
    // Written only when chosen: files of slots without it stay as they were.
    if (c.ownProcess) w.key("ownProcess").boolean(true);
    if (!c.parameterControls.empty()) {
        w.key("parameterControls");
        writeParameterControls(w, c.parameterControls);
    }
    w.endObject();
}

// A member that is missing or null counts as absent.
const Json* member(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// An integer, also when written with a fraction of zero or an exponent (2.0, 2e0).
std::optional<std::int64_t> integerOf(const Json& v) {
    // The library also counts unsigned values as integers, so this test has to come first;
    // otherwise a number above the int64 range would be converted by the branch for signed ones.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return {};
        return std::int64_t(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        constexpr double limit = 9223372036854775808.0; // 2^63
        // 2.5 is refused and 2.0 gives 2. The bounds are uneven because -2^63 fits an int64 and
        // 2^63 doesn't; the largest int64 has no exact double to compare with.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -limit || d >= limit) return {};
        return std::int64_t(d);
    }
    return {};
}

std::optional<std::int32_t> int32Of(const Json& v) {
    auto i = integerOf(v);
    // 3000000000 is refused rather than wrapped. In readConfig that counts as a mistyped member
    // and rejects the config.
    if (!i || *i < std::numeric_limits<std::int32_t>::min() ||
        *i > std::numeric_limits<std::int32_t>::max()) {
        return {};
    }
    return std::int32_t(*i);
}

// Any JSON number that rounds to a finite float; 3 reads like 3.0.
std::optional<float> floatOf(const Json& v) {
    if (!v.is_number()) return {};
    const double d = v.get<double>();
    // Halfway between the largest float and 2^128: from here on the float would be infinite.
    constexpr double limit = 3.4028235677973366e38;
    // Written as a negated "less than" so that NaN would fail too. 1e39 is refused here, before
    // the cast could meet a value that float can't hold.
    if (!(std::fabs(d) < limit)) return {};
    return static_cast<float>(d);
}

// Reads one optional member with the given converter. False when it is there but mistyped.
template <class T, class Convert>
bool readOptional(const Json& object, const char* name, std::optional<T>& out, Convert convert) {
    // Three outcomes: absent gives true and leaves out empty, well formed gives true and fills it,
    // mistyped gives false. Whether a member is required is for the caller to test afterwards.
    const Json* v = member(object, name);
    if (!v) return true;
    out = convert(*v);
    return out.has_value();
}

std::optional<std::string> stringOf(const Json& v) {
    if (!v.is_string()) return {};
    return v.get<std::string>();
}

std::optional<bool> boolOf(const Json& v) {
    if (!v.is_boolean()) return {};
    return v.get<bool>();
}

std::string textOf(float v) {
    char buf[32];
    // Gives the shortest text that reads back as the same float, whatever the locale: 0.1f becomes
    // 0.1. No float needs more than the 32 characters.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

std::string textOf(std::int64_t v) {
    return std::to_string(v);
}

// Brings a read value into its domain; a value that was outside is noted.
class Clamp {
public:
    // slot counts from 0, and out may be null when nobody wants the notes; the values are clamped
    // all the same.
    Clamp(std::size_t slot, std::vector<ClampedMember>* out) : slot_(slot), out_(out) {}

    // All three values share one type, so callers write std::int64_t(0) next to an int64 channel.
    // A channel of -3 becomes 0, noted as read "-3", taken "0".
    template <class T> T operator()(const char* member, T value, T lowest, T highest) const {
        const T taken = std::clamp(value, lowest, highest);
        if (taken != value && out_) out_->push_back({slot_, member, textOf(value), textOf(taken)});
        return taken;
    }

    std::size_t slot() const { return slot_; }
    std::vector<ClampedMember>* notes() const { return out_; }

private:
    std::size_t slot_;
    std::vector<ClampedMember>* out_;
};

// One key-zone or velocity member: a value of the wrong type or outside its domain gives the
// default and a note, never an unreadable file.
int zoneMember(const Json& object, const char* name, int fallback, bool (*valid)(std::int64_t),
               std::size_t slot, std::vector<ClampedMember>* notes) {
    const Json* v = member(object, name);
    // Absent or null is the normal case of a member left at its default, so it gives no note.
    if (!v) return fallback;
    auto i = integerOf(*v);
    // The check sees the full 64 bits before the value is narrowed; narrowed first, 4294967356
    // would pass for 60.
    if (i && valid(*i)) return int(*i);
    if (notes) {
        // A number is noted as read, also when out of its domain; anything that is no integer is
        // noted by its JSON type, such as "string".
        std::string read = i ? std::to_string(*i) : std::string(v->type_name());
        notes->push_back({slot, name, std::move(read), std::to_string(fallback)});
    }
    return fallback;
}

KeyZone readZone(const Json& j, std::size_t slot, std::vector<ClampedMember>* notes) {
    KeyZone zone;
    zone.lowNote = zoneMember(j, "lowNote", lowestNote, KeyZone::validNote, slot, notes);
    zone.highNote = zoneMember(j, "highNote", highestNote, KeyZone::validNote, slot, notes);
    zone.transpose = zoneMember(j, "transpose", 0, KeyZone::validTranspose, slot, notes);
    // Both ends can be valid alone and still be reversed. Low 72 with high 48 opens the zone to
    // the full range instead of swapping the ends; transpose keeps its value.
    if (zone.lowNote > zone.highNote) {
        if (notes) {
            notes->push_back(
                {slot, "lowNote", std::to_string(zone.lowNote), std::to_string(lowestNote)});
        }
        zone.lowNote = lowestNote;
        zone.highNote = highestNote;
    }
    return zone;
}

// A switch of what the slot receives; a value that is not a boolean gives the default and a note.
bool receiveSwitch(const Json& object, const char* name, std::size_t slot,
                   std::vector<ClampedMember>* notes) {
    const Json* v = member(object, name);
    // Absent means on, which matches writeReceive: it writes a switch only when it is off.
    if (!v) return true;
    if (auto b = boolOf(*v)) return *b;
    if (notes) notes->push_back({slot, name, v->type_name(), "true"});
    return true;
}

ReceiveFilter readReceive(const Json& j, std::size_t slot, std::vector<ClampedMember>* notes) {
    ReceiveFilter r;
    if (const Json* v = member(j, "velocityCurve")) {
        // Another type and an unknown name both end as an empty curve, which leaves the default in
        // r.
        auto curve = v->is_string() ? velocityCurveNamed(v->get<std::string>()) : std::nullopt;
        if (curve) {
            r.curve = *curve;
        } else if (notes) {
            notes->push_back({slot, "velocityCurve",
                              v->is_string() ? v->get<std::string>() : v->type_name(), "linear"});
        }
    }
    const auto valid = ReceiveFilter::validVelocity;
    r.fixedVelocity = zoneMember(j, "fixedVelocity", r.fixedVelocity, valid, slot, notes);
    r.lowVelocity = zoneMember(j, "lowVelocity", lowestVelocity, valid, slot, notes);
    r.highVelocity = zoneMember(j, "highVelocity", highestVelocity, valid, slot, notes);
    // Same rule as for the key zone: a reversed range becomes the full one.
    if (r.lowVelocity > r.highVelocity) {
        if (notes) {
            notes->push_back({slot, "lowVelocity", std::to_string(r.lowVelocity),
                              std::to_string(lowestVelocity)});
        }
        r.lowVelocity = lowestVelocity;
        r.highVelocity = highestVelocity;
    }
    r.sustain = receiveSwitch(j, "receiveSustain", slot, notes);
    r.controllers = receiveSwitch(j, "receiveControllers", slot, notes);
    r.pitchBend = receiveSwitch(j, "receivePitchBend", slot, notes);
    r.aftertouch = receiveSwitch(j, "receiveAftertouch", slot, notes);
    r.programChange = receiveSwitch(j, "receiveProgramChange", slot, notes);
    return r;
}

// Controls of the plug-in's parameters: a member that is not a list, or an entry that is not
// well formed, is left out with a note.
ParameterControls readControls(const Json& j, std::size_t slot, std::vector<ClampedMember>* notes) {
    const Json* v = member(j, "parameterControls");
    if (!v) return {};
    if (!v->is_array()) {
        if (notes) notes->push_back({slot, "parameterControls", v->type_name(), "[]"});
        return {};
    }
    std::vector<std::size_t> bad;
    // bad receives the indices of the entries that were left out, counted in the file's list and
    // not in the result, so they can be looked up in *v below.
    ParameterControls controls = readParameterControls(*v, &bad);
    for (std::size_t i : bad) {
        if (!notes) break;
        constexpr std::size_t shown = 60; // characters
        std::string read = (*v)[i].dump();
        // The cut falls between characters, never inside one, and the ellipsis appears only when
        // something was cut off.
        if (const auto prefix = utf8Prefix(read, shown); prefix.size() < read.size())
            read = std::string(prefix) + "…";
        notes->push_back({slot, "parameterControls[" + std::to_string(i) + "]", read, "brak"});
    }
    return controls;
}

// Empty when the config can't be used at all. The caller then drops the whole document, so no slot
// disappears quietly.
std::optional<SlotConfig> readConfig(const Json& j, const Clamp& clamp) {
    if (!j.is_object()) return {};
    SlotConfig c;
    std::optional<std::string> pluginID;
    std::optional<std::int64_t> channel;
    std::optional<float> gainDb;
    std::optional<bool> muted;
    std::optional<bool> ownProcess;
    // The chain stops at the first mistyped member. channel and extFirst are read as 64-bit
    // values, so a number far outside the range reaches the clamp instead of being refused or
    // wrapped.
    const bool typed = readOptional(j, "pluginID", pluginID, stringOf) &&
                       readOptional(j, "channel", channel, integerOf) &&
                       readOptional(j, "gainDb", gainDb, floatOf) &&
                       readOptional(j, "muted", muted, boolOf) &&
                       readOptional(j, "sourceUID", c.sourceUID, int32Of) &&
                       readOptional(j, "extDeviceUID", c.extDeviceUID, stringOf) &&
                       readOptional(j, "extFirst", c.extFirst, integerOf) &&
                       readOptional(j, "extStereo", c.extStereo, boolOf) &&
                       readOptional(j, "midiOutUID", c.midiOutUID, int32Of) &&
                       readOptional(j, "ownProcess", ownProcess, boolOf);
    // readOptional accepts absence, so the four required members are tested here; the others may
    // be missing.
    if (!typed || !pluginID || !channel || !gainDb || !muted) return {};
    c.pluginID = std::move(*pluginID);
    c.channel = clamp("channel", *channel, std::int64_t(0), maximumChannel);
    c.gainDb = clamp("gainDb", *gainDb, minimumGainDb, maximumGainDb);
    c.muted = *muted;
    if (c.extFirst) c.extFirst = clamp("extFirst", *c.extFirst, std::int64_t(0), maximumExtFirst);
    c.zone = readZone(j, clamp.slot(), clamp.notes());
    c.receive = readReceive(j, clamp.slot(), clamp.notes());
    c.parameterControls = readControls(j, clamp.slot(), clamp.notes());
    // Absent means false, in line with writeConfig, which writes this member only when it is true.
    c.ownProcess = ownProcess.value_or(false);
    return c;
}

// `storedState` receives the state's text as it stands in the file, when there is one.
std::optional<SetupSlot> readSlot(const Json& j, const Clamp& clamp,
                                  std::optional<std::string>* storedState = nullptr) {
    if (!j.is_object()) return {};
    const Json* config = member(j, "config");
    if (!config) return {};
    auto c = readConfig(*config, clamp);
    if (!c) return {};
    SetupSlot slot{std::move(*c), {}};
    if (const Json* state = member(j, "state")) {
        // A state that is no string, or no valid base64, rejects the slot and with it the file; a
        // slot without a state is fine.
        if (!state->is_string()) return {};
        const std::string& text = state->get_ref<const std::string&>();
        auto bytes = base64Decode(text);
        if (!bytes) return {};
        slot.state = decodePlistDictionary(*bytes);
        // Kept whatever decodePlistDictionary made of the bytes, so a rename writes back the same
        // text even if the state couldn't be understood.
        if (storedState) *storedState = text;
    }
    return slot;
}

Json parse(std::string_view text) {
    // With exceptions off, malformed text gives a discarded value that is neither object nor
    // array, so the callers' type tests cover syntax errors too.
    return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

using StoredStates = std::vector<std::optional<std::string>>;

// `stored`, when given, holds per slot the state text to write instead of encoding its state.
std::string encode(const SetupFile& setup, const StoredStates* stored) {
    JsonWriter w;
    w.beginObject();
    w.key("name").string(setup.name);
    w.key("slots").beginArray();
    for (std::size_t i = 0; i < setup.slots.size(); ++i) {
        const SetupSlot& slot = setup.slots[i];
        w.beginObject();
        w.key("config");
        writeConfig(w, slot.config);
        // stored must have one entry per slot. An empty entry means the file had no state there,
        // and none is written; slot.state isn't looked at in this branch.
        if (stored) {
            if (const auto& text = (*stored)[i]) w.key("state").string(*text);
        } else if (slot.state) {
            if (auto bytes = encodeBinaryPlist(*slot.state)) {
                w.key("state").string(base64Encode(*bytes));
            }
        }
        w.endObject();
    }
    w.endArray();
    w.endObject();
    return w.take();
}

std::optional<SetupFile> decode(std::string_view json, std::vector<ClampedMember>* clamped,
                                StoredStates* stored) {
    // Parsing doesn't throw, but the library's typed access and dump can; the catch turns that
    // into the same empty result as any other unreadable file.
    try {
        const Json j = parse(json);
        if (!j.is_object()) return {};
        const Json* name = member(j, "name");
        const Json* slots = member(j, "slots");
        if (!name || !name->is_string() || !slots || !slots->is_array()) return {};
        SetupFile setup{name->get<std::string>(), {}};
        setup.slots.reserve(slots->size());
        for (const auto& item : *slots) {
            std::optional<std::string> text;
            // The slots read so far give the index of this one, which is what the notes carry.
            auto slot = readSlot(item, Clamp(setup.slots.size(), clamped), &text);
            // One unreadable slot rejects the file. Notes of the slots before it stay in clamped,
            // so they describe a setup only when one is returned.
            if (!slot) return {};
            setup.slots.push_back(std::move(*slot));
            // Pushed for each slot, also without a state, so that stored and setup.slots keep the
            // same indices for encode.
            if (stored) stored->push_back(std::move(text));
        }
        return setup;
    } catch (const Json::exception&) {
        return {};
    }
}

} // namespace

std::string clampedMemberLine(std::string_view where, const ClampedMember& clamped) {
    std::string line(where);
    // Slots count from 0 in the notes and from 1 in the text: slot 0 reads as "slot 1".
    line += ", slot " + std::to_string(clamped.slot + 1) + ": " + clamped.member + " " +
            clamped.read + " poza zakresem, przyjęto " + clamped.taken;
    return line;
}

std::string encodeSetupFile(const SetupFile& setup) {
    return encode(setup, nullptr);
}

std::optional<SetupFile> decodeSetupFile(std::string_view json,
                                         std::vector<ClampedMember>* clamped) {
    return decode(json, clamped, nullptr);
}

std::optional<std::string> renameSetupFile(std::string_view json, const std::string& name) {
    StoredStates stored;
    // The configs do pass through SlotConfig, so what is written back holds clamped values and
    // known members only; the states alone are copied as text. Without a note list, the clamping
    // goes unreported here.
    auto setup = decode(json, nullptr, &stored);
    if (!setup) return {};
    setup->name = name;
    return encode(*setup, &stored);
}

std::string encodeSlotConfigs(const std::vector<SlotConfig>& configs) {
    JsonWriter w;
    w.beginArray();
    for (const auto& c : configs)
        writeConfig(w, c);
    w.endArray();
    return w.take();
}

std::optional<std::vector<SlotConfig>> decodeSlotConfigs(std::string_view json,
                                                         std::vector<ClampedMember>* clamped) {
    try {
        const Json j = parse(json);
        // An empty list is valid and gives an empty vector, which callers can tell from the empty
        // optional of an unreadable text.
        if (!j.is_array()) return {};
        std::vector<SlotConfig> configs;
        configs.reserve(j.size());
        for (const auto& item : j) {
            // The index in the list serves as the slot number in the notes, and as in decode one
            // bad entry rejects the whole list.
            auto c = readConfig(item, Clamp(configs.size(), clamped));
            if (!c) return {};
            configs.push_back(std::move(*c));
        }
        return configs;
    } catch (const Json::exception&) {
        return {};
    }
}

} // namespace tessiro
