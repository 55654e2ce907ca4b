/*
 * Keeps typed preferences in a map in memory and mirrors them to one JSON file. The constructor
 * loads the file, and lookups then use the map alone. Changes go through changed(), which saves at
 * once or, given a loop, restarts a delayed write. flush() writes without waiting, and the
 * destructor calls it when a write is still pending.
 */
#include "backends/posix/JsonPreferences.h"

#include "util/AtomicFile.h"
#include "util/Base64.h"
#include "util/Diagnostics.h"
#include "util/FileLocations.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>
#include <system_error>

namespace tessiro {

namespace {

using Json = nlohmann::json;

// An empty result makes load() skip the entry, so the next save drops it from the file.
std::optional<PreferenceValue> fromJson(const Json& v) {
    switch (v.type()) {
    case Json::value_t::boolean:
        return v.get<bool>();
    case Json::value_t::number_integer:
        return v.get<std::int64_t>();
    case Json::value_t::number_unsigned:
        // The parser gives non-negative integers the unsigned type, so an ordinary 5 arrives here;
        // only a value above INT64_MAX is refused.
        if (v.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return {};
        return v.get<std::int64_t>();
    case Json::value_t::number_float:
        return v.get<double>();
    case Json::value_t::string:
        return v.get<std::string>();
    case Json::value_t::object: {
        auto it = v.find("base64");
        if (v.size() != 1 || it == v.end() || !it->is_string()) return {};
        if (auto bytes = base64Decode(it->get_ref<const std::string&>())) return *bytes;
        return {};
    }
    default: // null, arrays, integers beyond int64_t: not written by us
        return {};
    }
}

Json toJson(const PreferenceValue& value) {
    // Data needs the wrapping object so that fromJson can tell it from a plain string.
    if (auto* b = std::get_if<Bytes>(&value)) return Json{{"base64", base64Encode(*b)}};
    return std::visit([](const auto& v) { return Json(v); }, value);
}

} // namespace

JsonPreferences::JsonPreferences(std::filesystem::path file, MainLoop* writeBehind)
    : path_(std::move(file)), loop_(writeBehind) {
    load();
}

std::filesystem::path JsonPreferences::defaultPath() {
    return FileLocations::xdg().preferencesFile;
}

std::optional<PreferenceValue> JsonPreferences::value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    return it->second;
}

void JsonPreferences::setValue(const std::string& key, PreferenceValue value) {
    values_[key] = std::move(value);
    changed();
}

void JsonPreferences::remove(const std::string& key) {
    if (values_.erase(key) > 0) changed();
}

void JsonPreferences::changed() {
    if (!loop_) {
        save();
        return;
    }
    // Each change restarts the delay: changes at 0, 0.3 and 0.6 s lead to one write at about 1.1
    // s.
    if (pendingWrite_) loop_->cancel(pendingWrite_);
    pendingWrite_ = loop_->postAfter(writeDelaySeconds, [this] {
        // Cleared first, so that neither a later change nor the destructor takes the finished task
        // for a pending one.
        pendingWrite_ = 0;
        save();
    });
}

void JsonPreferences::flush() {
    if (pendingWrite_ && loop_) loop_->cancel(pendingWrite_);
    pendingWrite_ = 0;
    save();
}

JsonPreferences::~JsonPreferences() {
    // The pending task holds this object's address, so it must be cancelled before the object
    // goes; the loop therefore has to outlive the store.
    if (pendingWrite_) flush();
}

void JsonPreferences::load() {
    const std::string ownName = path_.filename().string();
    removeStaleTemporaryFiles(path_.parent_path(),
                              [&](std::string_view name) { return name == ownName; });
    std::error_code ec;
    // A missing file is the normal first start: the store is empty and nothing is set aside.
    if (!std::filesystem::exists(path_, ec)) return;
    auto bytes = readWholeFile(path_, fileLimit);
    Json j;
    if (bytes) j = Json::parse(bytes->begin(), bytes->end(), nullptr, /*allow_exceptions=*/false);
    // A syntax error leaves a discarded value and a failed read leaves null; neither is an object,
    // so one test covers both.
    if (!j.is_object()) {
        setAside();
        return;
    }
    for (const auto& [key, item] : j.items()) {
        if (auto v = fromJson(item)) values_.emplace(key, std::move(*v));
    }
}

// Keeps the bytes of an unreadable file for whoever wants to look at them, under a name that
// overwrites nothing: preferences.json.unreadable-<UTC time>[-n].
void JsonPreferences::setAside() {
    if (auto aside = setFileAside(path_)) {
        diagnostic("Nieczytelny plik preferencji " + path_.string() + " przeniesiono do " +
                   aside->string() + "; preferencje zaczynają od zera.");
        return;
    }
    diagnostic("Nieczytelnego pliku preferencji " + path_.string() +
               " nie udało się odłożyć; preferencje zaczynają od zera.");
}

// Write errors are not reported: the values stay in memory and the next change tries again.
void JsonPreferences::save() const {
    Json j = Json::object();
    for (const auto& [key, value] : values_)
        j[key] = toJson(value);
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    // The replace handler turns invalid UTF-8 into U+FFFD, where the default handler would throw.
    writeFileAtomically(path_, j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

} // namespace tessiro
