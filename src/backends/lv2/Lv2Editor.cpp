/*
 * Reads and changes one LV2 instance for its editor window. The constructor reads the plug-in's
 * description once under the world's lock; after that, control values come from the instance's
 * mirrors and changes go into its queue. File parameters travel as patch messages:
 * setFileParameter() sends one, and update() drains the plug-in's answers, remembers the paths and
 * keeps messages for an open view to fetch. File values and the view therefore follow the plug-in
 * only as often as update() is called.
 */
#include "backends/lv2/Lv2Editor.h"

#include "backends/lv2/LilvNode.h"
#include "backends/lv2/Lv2Description.h"
#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2Patch.h"
#include "backends/lv2/Lv2PresetSaving.h"
#include "backends/lv2/Lv2View.h"
#include "backends/lv2/Lv2World.h"
#include "backends/lv2/UridMap.h"
#include "platform/PluginTexts.h"

#include <lv2/ui/ui.h>

#include <algorithm>
#include <mutex>

namespace tessiro {

namespace {

// Gives an empty string for a null node or a URI that is not a file one. The parsed path belongs
// to the caller, hence the copy before lilv_free().
std::string localPath(const LilvNode* uri) {
    char* path = uri ? lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr) : nullptr;
    std::string result = path ? path : "";
    lilv_free(path);
    return result;
}

// Takes the first X11 editor in lilv's listing, or nothing when the plug-in has none.
std::optional<Lv2Editor::ViewDescription> embeddableView(LilvWorld* world,
                                                         const LilvPlugin* plugin) {
    OwnedLilvNode x11(world, LV2_UI__X11UI);
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    std::optional<Lv2Editor::ViewDescription> found;
    LILV_FOREACH(uis, i, uis) {
        const LilvUI* ui = lilv_uis_get(uis, i);
        if (!lilv_ui_is_a(ui, x11)) continue;
        found = Lv2Editor::ViewDescription{lilvText(lilv_ui_get_uri(ui)),
                                           localPath(lilv_ui_get_bundle_uri(ui)),
                                           localPath(lilv_ui_get_binary_uri(ui))};
        break;
    }
    // Freeing the collection frees its UIs and their nodes, which is why the description holds
    // copied strings.
    lilv_uis_free(uis);
    return found;
}

} // namespace

Lv2Editor::Lv2Editor(Lv2Instance& instance) : instance_(instance) {
    Lv2World& world = *instance.world();
    std::lock_guard lock(world.mutex());
    LilvWorld* lilv = world.world();
    const LilvPlugin* plugin = instance.lilvPlugin();
    parameters_ = lv2Description::controls(lilv, plugin, true);
    outputs_ = lv2Description::controls(lilv, plugin, false);
    view_ = embeddableView(lilv, plugin);
    files_ = lv2Patch::fileParameters(lilv, plugin);
    // The plug-in tells its files (a restored sample, a kit) when asked.
    if (instance.hasPatchParameters()) {
        // The answer is not awaited: fileParameterValue() gives an empty string until update() has
        // read it.
        lv2Patch::Buffer ask;
        lv2Patch::forgeGetAll(ask);
        instance.messages().send(ask.atom());
    }
}

Lv2Editor::~Lv2Editor() = default;

// `index` is the plug-in's port index, not a place in parameters_ or outputs_. An input's value is
// the one last set, even if the render thread has yet to apply it.
float Lv2Editor::parameterValue(std::uint32_t index) const {
    if (const Lv2Instance::ControlPort* port = instance_.controlAt(index)) {
        return instance_.controlValue(port->symbol).value_or(0.0f);
    }
    for (const ParameterInfo& output : outputs_) {
        if (output.index == index) return instance_.outputValue(output.symbol).value_or(0.0f);
    }
    return 0.0f;
}

// An index that is no input control is ignored. The instance clamps the value and refuses NaN.
void Lv2Editor::setParameter(std::uint32_t index, float value) {
    if (const Lv2Instance::ControlPort* port = instance_.controlAt(index)) {
        instance_.setControlValue(port->symbol, value);
    }
}

bool Lv2Editor::isFileParameter(const std::string& uri) const {
    return std::any_of(files_.begin(), files_.end(),
                       [&](const FileParameterInfo& file) { return file.uri == uri; });
}

std::string Lv2Editor::fileParameterValue(const std::string& uri) const {
    auto found = fileValues_.find(uri);
    return found == fileValues_.end() ? std::string() : found->second;
}

// The path is remembered only once the message has been accepted, so a refused change leaves the
// old value showing.
bool Lv2Editor::setFileParameter(const std::string& uri, const std::string& path) {
    lv2Patch::Buffer message;
    if (!isFileParameter(uri) || !lv2Patch::forgeSetPath(message, uri, path)) return false;
    if (!instance_.messages().send(message.atom())) return false;
    fileValues_[uri] = path;
    return true;
}

void Lv2Editor::update() {
    // Room for a few idle ticks' worth; an editor that stopped asking sees the latest.
    constexpr std::size_t keptForView = 64;
    Lv2Messages::Message message;
    while (instance_.messages().take(message)) {
        // Paths are noted before the view check below, so they stay current with the view closed.
        if (auto set = lv2Patch::readSetPath(message.atom());
            set && isFileParameter(set->property)) {
            fileValues_[set->property] = set->path;
        }
        if (!viewOpen_) continue;
        // With 64 messages waiting, the next one pushes out the oldest.
        if (forView_.size() >= keptForView) forView_.erase(forView_.begin());
        forView_.push_back(message);
    }
}

// Cleared on opening as well as on closing, so a new view starts without messages meant for an
// earlier one.
void Lv2Editor::viewOpened(bool open) {
    viewOpen_ = open;
    forView_.clear();
}

std::vector<Lv2Messages::Message> Lv2Editor::takeViewMessages() {
    std::vector<Lv2Messages::Message> taken;
    taken.swap(forView_);
    return taken;
}

// The returned text is the error to show; an absent value means the preset was saved.
std::optional<std::string> Lv2Editor::savePreset(const std::string& name) {
    if (!lv2PresetSaving::save(instance_, name)) return pluginTexts::couldNotSavePreset.str();
    return std::nullopt;
}

// Read from the world at each call, unlike the lists kept since construction.
std::vector<PresetInfo> Lv2Editor::presets() const {
    Lv2World& world = *instance_.world();
    std::lock_guard lock(world.mutex());
    return lv2Description::presets(world.world(), instance_.lilvPlugin());
}

bool Lv2Editor::applyPreset(const std::string& uri) {
    Lv2World& world = *instance_.world();
    std::unique_lock lock(world.mutex());
    OwnedLilvNode preset(world.world(), uri.c_str());
    LilvState* state =
        lilv_state_new_from_world(world.world(), UridMap::shared().mapFeature(), preset);
    if (!state) return false;
    // A preset with more than port values (a sampler's file, a kit) is the plug-in's whole
    // state: the plug-in restores it itself.
    if (lilv_state_get_num_properties(state) > 0) {
        // applyState() may wait up to two seconds for a render to end and then runs the plug-in's
        // own code; the world's lock must not be held that long.
        lock.unlock();
        const bool applied = instance_.applyState(*state);
        lilv_state_free(state);
        return applied;
    }
    lilv_state_free(state);
    auto values = lv2Description::presetValues(world.world(), uri);
    lock.unlock();
    if (!values) return false;
    // They go through the same queue as the editor's changes, so the render thread never
    // waits for a preset.
    for (const auto& [symbol, value] : *values)
        instance_.setControlValue(symbol, value);
    // Symbols that match no input control are passed over, so a preset that fits partly still
    // counts as applied.
    return true;
}

std::unique_ptr<PluginView> Lv2Editor::createView(std::uintptr_t parent,
                                                  EditorCallbacks callbacks) {
    // The same condition as hasOwnView().
    if (!view_) return nullptr;
    return Lv2View::create(instance_, *this, *view_, parent, std::move(callbacks));
}

} // namespace tessiro
