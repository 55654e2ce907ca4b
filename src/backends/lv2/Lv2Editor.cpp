#include "backends/lv2/Lv2Editor.h"

#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2Patch.h"
#include "backends/lv2/Lv2PresetSaving.h"
#include "backends/lv2/Lv2View.h"
#include "backends/lv2/Lv2World.h"
#include "backends/lv2/UridMap.h"
#include "platform/PluginTexts.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace tessiro {

namespace {

constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

// lilv nodes made for one query and freed with it.
class Node {
public:
    Node(LilvWorld* world, const char* uri) : node_(lilv_new_uri(world, uri)) {}
    explicit Node(LilvNode* owned) : node_(owned) {}
    ~Node() { lilv_node_free(node_); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    operator const LilvNode*() const { return node_; }
    explicit operator bool() const { return node_ != nullptr; }

private:
    LilvNode* node_;
};

std::string stringOf(const LilvNode* node) {
    const char* text = node ? lilv_node_as_string(node) : nullptr;
    return text ? text : "";
}

std::string localPath(const LilvNode* uri) {
    char* path = uri ? lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr) : nullptr;
    std::string result = path ? path : "";
    lilv_free(path);
    return result;
}

struct PortQueries {
    explicit PortQueries(LilvWorld* world)
        : toggled(world, LV2_CORE__toggled), integer(world, LV2_CORE__integer),
          enumeration(world, LV2_CORE__enumeration),
          logarithmic(world, LV2_PORT_PROPS__logarithmic), unit(world, LV2_UNITS__unit),
          unitSymbol(world, LV2_UNITS__symbol), group(world, LV2_PORT_GROUPS__group),
          name(world, LV2_CORE__name), label(world, rdfsLabel) {}
    Node toggled, integer, enumeration, logarithmic, unit, unitSymbol, group, name, label;
};

std::string unitSymbolOf(LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port,
                         const PortQueries& q) {
    LilvNodes* units = lilv_port_get_value(plugin, port, q.unit);
    std::string symbol;
    LILV_FOREACH(nodes, i, units) {
        const LilvNode* unit = lilv_nodes_get(units, i);
        if (lilv_node_is_uri(unit)) {
            Node found(lilv_world_get(world, unit, q.unitSymbol, nullptr));
            symbol = stringOf(found);
        }
        if (symbol.empty() && lilv_node_is_string(unit)) symbol = stringOf(unit);
        if (!symbol.empty()) break;
    }
    lilv_nodes_free(units);
    return symbol;
}

std::string groupNameOf(LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port,
                        const PortQueries& q) {
    Node group(lilv_port_get(plugin, port, q.group));
    if (!group) return "";
    Node name(lilv_world_get(world, group, q.name, nullptr));
    if (name) return stringOf(name);
    Node label(lilv_world_get(world, group, q.label, nullptr));
    return stringOf(label);
}

std::optional<Lv2Editor::ViewDescription> embeddableView(LilvWorld* world,
                                                         const LilvPlugin* plugin) {
    Node x11(world, LV2_UI__X11UI);
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    std::optional<Lv2Editor::ViewDescription> found;
    LILV_FOREACH(uis, i, uis) {
        const LilvUI* ui = lilv_uis_get(uis, i);
        if (!lilv_ui_is_a(ui, x11)) continue;
        found = Lv2Editor::ViewDescription{stringOf(lilv_ui_get_uri(ui)),
                                           localPath(lilv_ui_get_bundle_uri(ui)),
                                           localPath(lilv_ui_get_binary_uri(ui))};
        break;
    }
    lilv_uis_free(uis);
    return found;
}

} // namespace

Lv2Editor::Lv2Editor(Lv2Instance& instance) : instance_(instance) {
    Lv2World& world = *instance.world();
    std::lock_guard lock(world.mutex());
    LilvWorld* lilv = world.world();
    const LilvPlugin* plugin = instance.lilvPlugin();
    PortQueries q(lilv);
    for (const Lv2Instance::ControlPort& control : instance.controlPorts()) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, control.index);
        ParameterInfo p;
        p.index = control.index;
        p.symbol = control.symbol;
        p.name = control.name;
        p.minimum = std::isnan(control.minimum) ? 0.0f : control.minimum;
        p.maximum = std::isnan(control.maximum) ? std::max(1.0f, p.minimum) : control.maximum;
        p.defaultValue = control.defaultValue;
        p.toggle = lilv_port_has_property(plugin, port, q.toggled);
        p.integer = lilv_port_has_property(plugin, port, q.integer);
        p.logarithmic = lilv_port_has_property(plugin, port, q.logarithmic);
        p.unit = unitSymbolOf(lilv, plugin, port, q);
        p.group = groupNameOf(lilv, plugin, port, q);
        if (lilv_port_has_property(plugin, port, q.enumeration)) {
            LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
            LILV_FOREACH(scale_points, i, points) {
                const LilvScalePoint* point = lilv_scale_points_get(points, i);
                p.choices.push_back({lilv_node_as_float(lilv_scale_point_get_value(point)),
                                     stringOf(lilv_scale_point_get_label(point))});
            }
            lilv_scale_points_free(points);
            std::sort(p.choices.begin(), p.choices.end(),
                      [](const auto& a, const auto& b) { return a.value < b.value; });
        }
        parameters_.push_back(std::move(p));
    }
    view_ = embeddableView(lilv, plugin);
    files_ = lv2Patch::fileParameters(lilv, plugin);
    // The plug-in tells its files (a restored sample, a kit) when asked.
    if (instance.hasPatchParameters()) {
        lv2Patch::Buffer ask;
        lv2Patch::forgeGetAll(ask);
        instance.messages().send(ask.atom());
    }
}

Lv2Editor::~Lv2Editor() = default;

float Lv2Editor::parameterValue(std::uint32_t index) const {
    const Lv2Instance::ControlPort* port = instance_.controlAt(index);
    return port ? instance_.controlValue(port->symbol).value_or(0.0f) : 0.0f;
}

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
        if (auto set = lv2Patch::readSetPath(message.atom());
            set && isFileParameter(set->property)) {
            fileValues_[set->property] = set->path;
        }
        if (!viewOpen_) continue;
        if (forView_.size() >= keptForView) forView_.erase(forView_.begin());
        forView_.push_back(message);
    }
}

void Lv2Editor::viewOpened(bool open) {
    viewOpen_ = open;
    forView_.clear();
}

std::vector<Lv2Messages::Message> Lv2Editor::takeViewMessages() {
    std::vector<Lv2Messages::Message> taken;
    taken.swap(forView_);
    return taken;
}

std::optional<std::string> Lv2Editor::savePreset(const std::string& name) {
    if (!lv2PresetSaving::save(instance_, name)) return pluginTexts::couldNotSavePreset.str();
    return std::nullopt;
}

std::vector<PresetInfo> Lv2Editor::presets() const {
    Lv2World& world = *instance_.world();
    std::lock_guard lock(world.mutex());
    LilvWorld* lilv = world.world();
    Node presetClass(lilv, LV2_PRESETS__Preset);
    Node label(lilv, rdfsLabel);
    std::vector<PresetInfo> result;
    LilvNodes* presets = lilv_plugin_get_related(instance_.lilvPlugin(), presetClass);
    LILV_FOREACH(nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(lilv, preset);
        Node name(lilv_world_get(lilv, preset, label, nullptr));
        std::string uri = stringOf(preset);
        result.push_back({uri, name ? stringOf(name) : uri});
    }
    lilv_nodes_free(presets);
    std::stable_sort(result.begin(), result.end(),
                     [](const PresetInfo& a, const PresetInfo& b) { return a.name < b.name; });
    return result;
}

bool Lv2Editor::applyPreset(const std::string& uri) {
    Lv2World& world = *instance_.world();
    std::unique_lock lock(world.mutex());
    Node preset(world.world(), uri.c_str());
    LilvState* state =
        lilv_state_new_from_world(world.world(), UridMap::shared().mapFeature(), preset);
    if (!state) return false;
    // A preset with more than port values (a sampler's file, a kit) is the plug-in's whole
    // state: the plug-in restores it itself.
    if (lilv_state_get_num_properties(state) > 0) {
        lock.unlock();
        const bool applied = instance_.applyState(*state);
        lilv_state_free(state);
        return applied;
    }
    struct Values {
        Lv2Instance& instance;
        std::vector<std::pair<std::string, float>> values;
    } collected{instance_, {}};
    // Without the instance lilv hands over port values only: they go through the same queue as
    // the editor's changes, so the render thread never waits for a preset.
    lilv_state_restore(
        state, nullptr,
        [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
            auto* into = static_cast<Values*>(data);
            if (type == UridMap::shared().map(LV2_ATOM__Float) && size == sizeof(float)) {
                float number;
                std::memcpy(&number, value, sizeof number);
                into->values.emplace_back(symbol, number);
            }
        },
        &collected, 0, nullptr);
    lilv_state_free(state);
    lock.unlock();
    for (const auto& [symbol, value] : collected.values)
        instance_.setControlValue(symbol, value);
    return true;
}

std::unique_ptr<PluginView> Lv2Editor::createView(std::uintptr_t parent,
                                                  EditorCallbacks callbacks) {
    if (!view_) return nullptr;
    return Lv2View::create(instance_, *this, *view_, parent, std::move(callbacks));
}

} // namespace tessiro
