#pragma once

#include <string>

namespace tessiro {

// Whether `text` is a complete state description in Turtle for the plug-in `pluginUri`: it
// parses to the end and names a preset that applies to that plug-in. lilv reads what it can
// of a damaged text and restores the fragment; this check comes first so that a damaged state
// leaves the instance alone. Any thread (it does not touch the lilv world).
bool isStateTextFor(const std::string& text, const std::string& pluginUri);

} // namespace tessiro
