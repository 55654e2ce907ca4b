/*
 * Shows and edits the parameters, files and presets of a plug-in that runs behind a bridge.
 * Descriptions come from the LV2 world, read under its mutex, while values travel through the
 * instance. An edit is sent at once and kept as pending, so that it reads back until update() sees
 * that the bridge has taken it; update() also asks for the file paths again when the bridge
 * reports a change. Answers from the bridge are checked in full before they change anything here.
 */
#include "backends/bridge/BridgeEditor.h"

#include "backends/bridge/BridgeInstance.h"
#include "backends/bridge/BridgeProtocol.h"
#include "backends/lv2/Lv2Description.h"
#include "backends/lv2/Lv2Patch.h"
#include "backends/lv2/Lv2PresetSaving.h"
#include "backends/lv2/Lv2World.h"
#include "platform/PluginTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace tessiro {

using namespace bridge;

namespace {

// Wraps around with the sequence numbers.
bool takenBy(std::uint32_t sequence, std::uint32_t taken) {
    // The unsigned difference read as signed stays right across the wrap while the two are less
    // than 2^31 apart: sequence 0xFFFFFFFE against taken 1 gives -3, so it is taken; sequence 2
    // against taken 0xFFFFFFFF gives 3, so it still waits.
    return static_cast<std::int32_t>(sequence - taken) <= 0;
}

} // namespace

std::unique_ptr<BridgeEditor> BridgeEditor::create(BridgeInstance& instance,
                                                   std::shared_ptr<Lv2World> world,
                                                   const std::string& pluginUri) {
    const LilvPlugin* plugin = nullptr;
    {
        // Held for the lookup alone, as the constructor locks the same mutex again. The plug-in
        // found belongs to the world, which the editor keeps alive through its shared pointer;
        // only the URI node is freed here.
        std::lock_guard lock(world->mutex());
        LilvNode* uri = lilv_new_uri(world->world(), pluginUri.c_str());
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world->world()), uri);
        lilv_node_free(uri);
    }
    if (!plugin) return nullptr;
    return std::unique_ptr<BridgeEditor>(new BridgeEditor(instance, std::move(world), plugin));
}

BridgeEditor::BridgeEditor(BridgeInstance& instance, std::shared_ptr<Lv2World> world,
                           const LilvPlugin* plugin)
    : instance_(instance), world_(std::move(world)), plugin_(plugin) {
    {
        std::lock_guard lock(world_->mutex());
        parameters_ = lv2Description::controls(world_->world(), plugin_, true);
        outputs_ = lv2Description::controls(world_->world(), plugin_, false);
        files_ = lv2Patch::fileParameters(world_->world(), plugin_);
    }
    // Noted before asking: a report that arrives during the request then still differs at the next
    // update() and leads to another one.
    filesSeen_ = instance_.filesReported();
    if (!files_.empty()) askFiles();
}

const ParameterInfo* BridgeEditor::findParameter(std::uint32_t index) const {
    for (const auto* list : {&parameters_, &outputs_}) {
        auto found = std::find_if(list->begin(), list->end(),
                                  [&](const ParameterInfo& p) { return p.index == index; });
        if (found != list->end()) return &*found;
    }
    return nullptr;
}

float BridgeEditor::parameterValue(std::uint32_t index) const {
    const ParameterInfo* port = findParameter(index);
    if (!port) return 0.0f;
    // A pending edit comes first, or a control just moved would jump back to the older published
    // value until the bridge catches up.
    if (auto waiting = pending_.find(index); waiting != pending_.end())
        return waiting->second.value;
    auto published = instance_.publishedValue(index);
    if (!published || !std::isfinite(*published)) return port->defaultValue;
    // An input's value stays in its range whatever the bridge wrote; an output is the
    // plug-in's to say.
    const bool input = port >= parameters_.data() && port < parameters_.data() + parameters_.size();
    if (!input) return *published;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires: a range of 5 to 2 yields 5.
    return std::clamp(*published, port->minimum, std::max(port->minimum, port->maximum));
}

void BridgeEditor::setParameter(std::uint32_t index, float value) {
    auto found = std::find_if(parameters_.begin(), parameters_.end(),
                              [&](const ParameterInfo& p) { return p.index == index; });
    // Outputs are not searched, so they cannot be set. NaN has to be refused here because clamping
    // would let it through; infinity ends up at a bound.
    if (found == parameters_.end() || std::isnan(value)) return;
    value = std::clamp(value, found->minimum, std::max(found->minimum, found->maximum));
    // A newer edit replaces the entry together with its sequence number, so the bridge taking the
    // older edit does not drop the newer value.
    pending_[index] = {value, instance_.sendControl(index, value)};
}

std::string BridgeEditor::fileParameterValue(const std::string& uri) const {
    auto found = fileValues_.find(uri);
    return found == fileValues_.end() ? std::string() : found->second;
}

bool BridgeEditor::setFileParameter(const std::string& uri, const std::string& path) {
    const bool known = std::any_of(files_.begin(), files_.end(),
                                   [&](const FileParameterInfo& file) { return file.uri == uri; });
    if (!known || path.empty() || path.size() > maxPathBytes) return false;
    instance_.sendFile(uri, path);
    // Shown at once, without waiting for a report; a later answer from the bridge may replace it.
    fileValues_[uri] = path;
    return true;
}

void BridgeEditor::update() {
    const std::uint32_t taken = instance_.editsTaken();
    std::erase_if(pending_,
                  [&](const auto& entry) { return takenBy(entry.second.sequence, taken); });
    const std::uint32_t reported = instance_.filesReported();
    if (reported != filesSeen_) {
        // Updated whether or not the request succeeds: without a usable answer the known paths
        // stay as they are until the count changes again.
        filesSeen_ = reported;
        askFiles();
    }
}

void BridgeEditor::askFiles() {
    auto answer = instance_.askFiles();
    if (!answer) return;
    // Merged into what is known: a file parameter the answer leaves out keeps its earlier path.
    if (auto files = readFiles(*answer, files_)) {
        for (auto& [uri, path] : *files)
            fileValues_[uri] = std::move(path);
    }
}

std::optional<std::map<std::string, std::string>>
BridgeEditor::readFiles(const Bytes& answer, const std::vector<FileParameterInfo>& files) {
    PayloadReader reader(answer);
    auto count = reader.u32();
    // The answer can't list more files than the plug-in has, which also bounds the loop.
    if (!count || *count > files.size()) return std::nullopt;
    std::map<std::string, std::string> result;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto uri = reader.text();
        auto path = reader.text();
        if (!uri || !path || path->empty() || path->size() > maxPathBytes ||
            path->find('\0') != std::string::npos) {
            return std::nullopt;
        }
        const bool known = std::any_of(files.begin(), files.end(),
                                       [&](const FileParameterInfo& f) { return f.uri == *uri; });
        // An unknown or repeated URI rejects the whole answer, so the caller gets a complete map
        // or nothing.
        if (!known || !result.emplace(*uri, *path).second) return std::nullopt;
    }
    if (!reader.ok()) return std::nullopt;
    return result;
}

std::vector<PresetInfo> BridgeEditor::presets() const {
    std::lock_guard lock(world_->mutex());
    return lv2Description::presets(world_->world(), plugin_);
}

bool BridgeEditor::applyPreset(const std::string& uri) {
    std::unique_lock lock(world_->mutex());
    auto values = lv2Description::presetValues(world_->world(), uri);
    // Sending the values needs nothing from the world, so the lock ends with the query.
    lock.unlock();
    if (!values) return false;
    for (const auto& [symbol, value] : *values) {
        auto port = std::find_if(parameters_.begin(), parameters_.end(),
                                 [&](const ParameterInfo& p) { return p.symbol == symbol; });
        // Symbols that match no input are skipped and the preset still counts as applied. The rest
        // pass through setParameter(), with its clamping and pending entries.
        if (port != parameters_.end()) setParameter(port->index, value);
    }
    return true;
}

std::optional<std::filesystem::path>
BridgeEditor::readSavedPreset(const Bytes& answer, const std::filesystem::path& folder) {
    PayloadReader reader(answer);
    auto ok = reader.u32();
    auto file = reader.text();
    if (!ok || !file || *ok != 1 || !reader.ok() || file->size() > maxPathBytes ||
        file->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // The bridge names the file it wrote; only one in a bundle of the folder Tessiro gave is
    // read into Tessiro's world.
    const std::filesystem::path ttl = std::filesystem::path(*file).lexically_normal();
    // Taken after normalising, so that ".." can't disguise the place: with the folder /p/lv2,
    // /p/lv2/A.lv2/a.ttl passes, while /p/lv2/A.lv2/../../B.lv2/b.ttl becomes /p/B.lv2/b.ttl and
    // is refused because its bundle lies in /p.
    const std::filesystem::path bundle = ttl.parent_path();
    std::filesystem::path inside = folder.lexically_normal();
    if (!inside.has_filename()) inside = inside.parent_path(); // a trailing slash
    if (ttl.extension() != ".ttl" || bundle.extension() != ".lv2" ||
        bundle.parent_path() != inside) {
        return std::nullopt;
    }
    return ttl;
}

std::optional<std::string> BridgeEditor::savePreset(const std::string& name) {
    std::filesystem::path folder;
    {
        // The world is locked to read the folder and again to load the result, but not while the
        // bridge is asked, so other users of the world needn't wait for the answer.
        std::lock_guard lock(world_->mutex());
        folder = world_->presetFolder();
    }
    auto answer = instance_.askSavePreset(name, folder.string());
    auto ttl = answer ? readSavedPreset(*answer, folder) : std::nullopt;
    if (!ttl) return pluginTexts::couldNotSavePreset.str();
    std::lock_guard lock(world_->mutex());
    lv2PresetSaving::loadSaved(world_->world(), *ttl);
    // No value means success; a returned string is the error text.
    return std::nullopt;
}

} // namespace tessiro
