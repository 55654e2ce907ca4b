/*
 * Decides which audio outputs of a plug-in feed the left and right side, and then does the mixing.
 * The port descriptions and the main group are read from lilv first, choose() turns them into
 * routes without needing the world, and setRoutes() stores them along with a shortcut for plain
 * copies. After that, mix() only reads this state.
 */
#include "backends/lv2/Lv2OutputMix.h"

#include <lv2/core/lv2.h>
#include <lv2/port-groups/port-groups.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace tessiro {

namespace {

// Takes ownership of the node and frees it, so a result of lilv_port_get can be passed straight
// in. Null and nodes that are not URIs give an empty string.
std::string uriOf(LilvNode* node) {
    std::string text = node && lilv_node_is_uri(node) ? lilv_node_as_uri(node) : "";
    lilv_node_free(node);
    return text;
}

bool isMono(std::string_view designation) {
    return designation == LV2_PORT_GROUPS__center;
}

bool isSide(std::string_view designation) {
    return designation == LV2_PORT_GROUPS__left || designation == LV2_PORT_GROUPS__right;
}

} // namespace

std::vector<Lv2OutputMix::Port>
Lv2OutputMix::describe(LilvWorld* world, const LilvPlugin* plugin,
                       const std::vector<const LilvPort*>& outputs) {
    LilvNode* group = lilv_new_uri(world, LV2_PORT_GROUPS__group);
    LilvNode* designation = lilv_new_uri(world, LV2_CORE__designation);
    std::vector<Port> result;
    for (const LilvPort* port : outputs) {
        // One entry is added for each port in the given order, so an index into the result is also
        // the index of the output buffer that a Route names.
        result.push_back({uriOf(lilv_port_get(plugin, port, group)),
                          uriOf(lilv_port_get(plugin, port, designation))});
    }
    lilv_node_free(designation);
    lilv_node_free(group);
    return result;
}

std::string Lv2OutputMix::mainGroupOf(LilvWorld* world, const LilvPlugin* plugin) {
    LilvNode* mainOutput = lilv_new_uri(world, LV2_PORT_GROUPS__mainOutput);
    LilvNodes* groups = lilv_plugin_get_value(plugin, mainOutput);
    std::string main;
    if (groups && lilv_nodes_size(groups) > 0) {
        // Only the first declared group counts. The node belongs to the collection, so its text is
        // copied before the collection is freed.
        const LilvNode* first = lilv_nodes_get(groups, lilv_nodes_begin(groups));
        if (lilv_node_is_uri(first)) main = lilv_node_as_uri(first);
    }
    lilv_nodes_free(groups);
    lilv_node_free(mainOutput);
    return main;
}

// Tries the simple cases first: no outputs give no routes, and a single output goes to both sides.
// Then comes the main group, if any output belongs to it, and last the mix of everything. Outputs
// outside a main group that was found get no route at all.
std::vector<Lv2OutputMix::Route> Lv2OutputMix::choose(const std::vector<Port>& outputs,
                                                      std::string_view mainGroup) {
    const auto count = static_cast<std::uint32_t>(outputs.size());
    if (count == 0) return {};
    if (count == 1) return {{0, true, true}};

    std::vector<std::uint32_t> inMain;
    if (!mainGroup.empty()) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (outputs[i].group == mainGroup) inMain.push_back(i);
        }
    }
    if (!inMain.empty()) {
        std::optional<std::uint32_t> left, right;
        for (std::uint32_t i : inMain) {
            // The first output with each designation wins; later ones with the same designation
            // are ignored.
            if (outputs[i].designation == LV2_PORT_GROUPS__left && !left) left = i;
            if (outputs[i].designation == LV2_PORT_GROUPS__right && !right) right = i;
        }
        if (left && right) return {{*left, true, false}, {*right, false, true}};
        // A mono main group, or one whose channels carry no designation: in port order.
        if (inMain.size() == 1) return {{inMain[0], true, true}};
        // Without a designated pair the first two members are used, so a third member of the main
        // group is not heard.
        return {{inMain[0], true, false}, {inMain[1], false, true}};
    }

    // Mixed down: designated channels to their side, the members of a group alternately within
    // it (a group of one is mono), and the ungrouped outputs alternately, left first, as a
    // plain pair is. A plug-in that names its sides elsewhere has said that its loose outputs
    // have none: each is mono (a drum kit's kick and snare, in the middle as in its own mix).
    std::map<std::string_view, std::uint32_t> groupSize;
    // Both group sizes and named sides have to be known before the first route is chosen, since a
    // later output can change how an earlier one is treated. Hence the separate pass.
    bool sidesNamed = false;
    for (const Port& port : outputs) {
        if (!port.group.empty()) ++groupSize[port.group];
        sidesNamed |= isSide(port.designation);
    }
    std::map<std::string_view, std::uint32_t> nextInGroup;
    std::uint32_t nextUngrouped = 0;
    std::vector<Route> routes;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Port& port = outputs[i];
        if (port.designation == LV2_PORT_GROUPS__left) {
            routes.push_back({i, true, false});
        } else if (port.designation == LV2_PORT_GROUPS__right) {
            routes.push_back({i, false, true});
        } else if (isMono(port.designation) ||
                   (!port.group.empty() && groupSize[port.group] == 1) ||
                   (port.group.empty() && sidesNamed)) {
            routes.push_back({i, true, true});
        } else {
            // Each group has its own counter, which starts at zero on first use, and the loose
            // outputs share another. Three loose outputs with no named sides anywhere go left,
            // right, left; a group of two that follows them starts at left again.
            std::uint32_t& next = port.group.empty() ? nextUngrouped : nextInGroup[port.group];
            const bool toLeft = next++ % 2 == 0;
            routes.push_back({i, toLeft, !toLeft});
        }
    }
    return routes;
}

// Sets both copy indices or neither, so testing copyLeft_ alone is enough elsewhere. Routes {0,
// left} and {1, right} give copies of 0 and 1, in either order of the routes. Two mono routes, or
// two on the same side, leave both at -1 and are summed.
void Lv2OutputMix::setRoutes(std::vector<Route> routes) {
    routes_ = std::move(routes);
    copyLeft_ = copyRight_ = -1;
    if (routes_.size() == 1 && routes_[0].left && routes_[0].right) {
        copyLeft_ = copyRight_ = static_cast<int>(routes_[0].output);
    } else if (routes_.size() == 2 && routes_[0].left != routes_[0].right &&
               routes_[1].left != routes_[1].right && routes_[0].left != routes_[1].left) {
        const Route& l = routes_[0].left ? routes_[0] : routes_[1];
        const Route& r = routes_[0].left ? routes_[1] : routes_[0];
        copyLeft_ = static_cast<int>(l.output);
        copyRight_ = static_cast<int>(r.output);
    }
}

void Lv2OutputMix::mix(const std::vector<std::vector<float>>& outputs, std::uint32_t offset,
                       std::uint32_t frames, float* left, float* right) const noexcept {
    const std::size_t bytes = std::size_t{frames} * sizeof(float);
    // Only the destination is shifted by the offset. The output buffers are read from their first
    // sample, because they hold just the current block.
    left += offset;
    right += offset;
    if (copyLeft_ >= 0) {
        std::memcpy(left, outputs[static_cast<std::size_t>(copyLeft_)].data(), bytes);
        std::memcpy(right, outputs[static_cast<std::size_t>(copyRight_)].data(), bytes);
        return;
    }
    // The sums below add to what is there, so both sides must start at zero. With no routes this
    // leaves silence.
    std::memset(left, 0, bytes);
    std::memset(right, 0, bytes);
    // Outputs are added at full level, without scaling by their number, and a mono output reaches
    // both sides unchanged.
    for (const Route& route : routes_) {
        const float* source = outputs[route.output].data();
        if (route.left) {
            for (std::uint32_t i = 0; i < frames; ++i)
                left[i] += source[i];
        }
        if (route.right) {
            for (std::uint32_t i = 0; i < frames; ++i)
                right[i] += source[i];
        }
    }
}

} // namespace tessiro
