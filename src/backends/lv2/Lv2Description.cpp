/*
 * Turns what lilv knows of a plug-in into plain parameter and preset lists, and reads the port
 * values a preset stores. Queries go through URI nodes that free themselves, while lilv's
 * collections and states are freed by hand once their text and numbers are copied out. Nothing
 * returned refers to lilv's memory.
 */
#include "backends/lv2/Lv2Description.h"

#include "backends/lv2/LilvNode.h"
#include "backends/lv2/UridMap.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessiro::lv2Description {

namespace {

constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

// The URI nodes for all port queries, made once per controls() call and reused for each port
// instead of being rebuilt in the loop.
struct PortQueries {
    explicit PortQueries(LilvWorld* world)
        : toggled(world, LV2_CORE__toggled), integer(world, LV2_CORE__integer),
          enumeration(world, LV2_CORE__enumeration),
          logarithmic(world, LV2_PORT_PROPS__logarithmic), unit(world, LV2_UNITS__unit),
          unitSymbol(world, LV2_UNITS__symbol), group(world, LV2_PORT_GROUPS__group),
          name(world, LV2_CORE__name), label(world, rdfsLabel), input(world, LV2_CORE__InputPort),
          control(world, LV2_CORE__ControlPort) {}
    OwnedLilvNode toggled, integer, enumeration, logarithmic, unit, unitSymbol, group, name, label,
        input, control;
};

// A unit is either a URI, whose symbol is looked up in the world, or a plain string that is itself
// the symbol. The first one giving text wins; none gives an empty string.
std::string unitSymbolOf(LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port,
                         const PortQueries& q) {
    LilvNodes* units = lilv_port_get_value(plugin, port, q.unit);
    std::string symbol;
    LILV_FOREACH(nodes, i, units) {
        const LilvNode* unit = lilv_nodes_get(units, i);
        if (lilv_node_is_uri(unit)) {
            OwnedLilvNode found(lilv_world_get(world, unit, q.unitSymbol, nullptr));
            symbol = lilvText(found);
        }
        // The string test keeps a unit's URI from being shown as its symbol when the lookup found
        // nothing.
        if (symbol.empty() && lilv_node_is_string(unit)) symbol = lilvText(unit);
        if (!symbol.empty()) break;
    }
    lilv_nodes_free(units);
    return symbol;
}

// Prefers the group's LV2 name and falls back to its RDFS label; a port without a group, or a
// group with neither, gives an empty string.
std::string groupNameOf(LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port,
                        const PortQueries& q) {
    OwnedLilvNode group(lilv_port_get(plugin, port, q.group));
    if (!group) return "";
    OwnedLilvNode name(lilv_world_get(world, group, q.name, nullptr));
    if (name) return lilvText(name);
    OwnedLilvNode label(lilv_world_get(world, group, q.label, nullptr));
    return lilvText(label);
}

} // namespace

std::vector<ParameterInfo> controls(LilvWorld* world, const LilvPlugin* plugin, bool inputs) {
    PortQueries q(world);
    const std::uint32_t count = lilv_plugin_get_num_ports(plugin);
    // lilv fills these by port index for every port, not just controls, and writes NaN where the
    // plug-in states no value.
    std::vector<float> minimum(count), maximum(count), defaults(count);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    std::vector<ParameterInfo> result;
    for (std::uint32_t i = 0; i < count; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        if (!lilv_port_is_a(plugin, port, q.control) ||
            lilv_port_is_a(plugin, port, q.input) != inputs) {
            continue;
        }
        ParameterInfo p;
        // The port's index in the plug-in, not its place in the result: skipped ports leave gaps.
        p.index = i;
        // The symbol node belongs to the port and must not be freed, whereas the name below is a
        // new node that the wrapper frees.
        p.symbol = lilvText(lilv_port_get_symbol(plugin, port));
        OwnedLilvNode name(lilv_port_get_name(plugin, port));
        p.name = name && *lilv_node_as_string(name) ? lilvText(name) : p.symbol;
        // As an instance starts: the default, else the minimum, within the range.
        float start = defaults[i];
        // With no default, a minimum of 0.5 makes the start 0.5. A default of 5 with a maximum of
        // 2 is cut to 2 below.
        if (std::isnan(start)) start = std::isnan(minimum[i]) ? 0.0f : minimum[i];
        if (!std::isnan(minimum[i])) start = std::max(start, minimum[i]);
        if (!std::isnan(maximum[i])) start = std::min(start, maximum[i]);
        p.minimum = std::isnan(minimum[i]) ? 0.0f : minimum[i];
        // Reads p.minimum, so that must be set first. A missing maximum becomes 1, or the minimum
        // if that is higher: -1 gives 1, 20 gives 20.
        p.maximum = std::isnan(maximum[i]) ? std::max(1.0f, p.minimum) : maximum[i];
        p.defaultValue = start;
        p.toggle = lilv_port_has_property(plugin, port, q.toggled);
        p.integer = lilv_port_has_property(plugin, port, q.integer);
        p.logarithmic = lilv_port_has_property(plugin, port, q.logarithmic);
        p.unit = unitSymbolOf(world, plugin, port, q);
        p.group = groupNameOf(world, plugin, port, q);
        // Scale points become choices only on enumeration ports; on others they are ignored and
        // choices stays empty.
        if (lilv_port_has_property(plugin, port, q.enumeration)) {
            LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
            LILV_FOREACH(scale_points, k, points) {
                const LilvScalePoint* point = lilv_scale_points_get(points, k);
                // Value and label belong to the scale points, so both are copied before the list
                // is freed.
                p.choices.push_back({lilv_node_as_float(lilv_scale_point_get_value(point)),
                                     lilvText(lilv_scale_point_get_label(point))});
            }
            lilv_scale_points_free(points);
            std::sort(p.choices.begin(), p.choices.end(),
                      [](const auto& a, const auto& b) { return a.value < b.value; });
        }
        result.push_back(std::move(p));
    }
    return result;
}

std::vector<PresetInfo> presets(LilvWorld* world, const LilvPlugin* plugin) {
    OwnedLilvNode presetClass(world, LV2_PRESETS__Preset);
    OwnedLilvNode label(world, rdfsLabel);
    std::vector<PresetInfo> result;
    LilvNodes* related = lilv_plugin_get_related(plugin, presetClass);
    LILV_FOREACH(nodes, i, related) {
        const LilvNode* preset = lilv_nodes_get(related, i);
        // Has to precede the label query: a preset's description often sits in a file of its own,
        // which lilv reads only when asked to load it.
        lilv_world_load_resource(world, preset);
        OwnedLilvNode name(lilv_world_get(world, preset, label, nullptr));
        std::string uri = lilvText(preset);
        result.push_back({uri, name ? lilvText(name) : uri});
    }
    lilv_nodes_free(related);
    // Names compare byte by byte, so "Zebra" comes before "alpha"; presets of equal name keep
    // lilv's order.
    std::stable_sort(result.begin(), result.end(),
                     [](const PresetInfo& a, const PresetInfo& b) { return a.name < b.name; });
    return result;
}

// nullopt means lilv could not make a state from the URI; an empty list means the state held no
// float port values.
std::optional<std::vector<std::pair<std::string, float>>> presetValues(LilvWorld* world,
                                                                       const std::string& uri) {
    OwnedLilvNode preset(world, uri.c_str());
    // The state's type numbers come from this map, so the callback has to compare against the same
    // shared map.
    LilvState* state = lilv_state_new_from_world(world, UridMap::shared().mapFeature(), preset);
    if (!state) return std::nullopt;
    std::vector<std::pair<std::string, float>> values;
    // Without an instance lilv hands over port values only.
    lilv_state_restore(
        state, nullptr,
        [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
            auto* into = static_cast<std::vector<std::pair<std::string, float>>*>(data);
            // Values of another type or size are left out, not converted.
            if (type == UridMap::shared().map(LV2_ATOM__Float) && size == sizeof(float)) {
                float number;
                // Copied bytewise because the untyped pointer promises no alignment for a float.
                std::memcpy(&number, value, sizeof number);
                into->emplace_back(symbol, number);
            }
        },
        &values, 0, nullptr);
    lilv_state_free(state);
    return values;
}

} // namespace tessiro::lv2Description
