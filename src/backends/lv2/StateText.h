#pragma once

#include <string>
#include <vector>

namespace tessiro {

// Whether `text` is a complete state description in Turtle for the plug-in `pluginUri`: it
// parses to the end and names a preset that applies to that plug-in. lilv reads what it can
// of a damaged text and restores the fragment; this check comes first so that a damaged state
// leaves the instance alone. Any thread (it does not touch the lilv world).
bool isStateTextFor(const std::string& text, const std::string& pluginUri);
// The same for a text whose relative references resolve against `folderUri` (a file URI that
// ends in "/"): each must name something inside that folder. Without a folder a relative
// reference is refused (lilv writes none).
bool isStateTextFor(const std::string& text, const std::string& pluginUri,
                    const std::string& folderUri);

// What a complete state text refers to: files (file URIs, or references relative to its
// base), and whether any reference is relative.
struct StateTextReferences {
    bool files = false;
    bool relative = false;
    std::vector<std::string> absolutePaths; // of its file URIs
};
StateTextReferences referencesOf(const std::string& text);

} // namespace tessiro
