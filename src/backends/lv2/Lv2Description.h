#pragma once

#include "platform/PluginEditor.h"

#include <lilv/lilv.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessiro {

// What a plug-in's description says an editor shows, read from the world alone: the same for
// an instance in this process and one in a process of its own. All under the world's lock.
namespace lv2Description {

// The input control ports (or the output ones), in port order, with the values an instance
// starts from as defaults.
std::vector<ParameterInfo> controls(LilvWorld* world, const LilvPlugin* plugin, bool inputs);

// The plug-in's presets, factory and user ones, by name.
std::vector<PresetInfo> presets(LilvWorld* world, const LilvPlugin* plugin);

// The port values a preset sets, by port symbol; absent when it cannot be read.
std::optional<std::vector<std::pair<std::string, float>>> presetValues(LilvWorld* world,
                                                                       const std::string& uri);

} // namespace lv2Description

} // namespace tessiro
