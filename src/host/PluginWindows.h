#pragma once

#include "platform/EditorWindows.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace tessiro {

class InstrumentSlot;
class Preferences;

// Each slot's plug-in window: opened from the slot row, hidden when the user closes it, shown
// again as it was, and closed for good when the slot's instrument is unloaded. Main thread.
class PluginWindows {
public:
    // Windows of different slots cascade by this many points per slot id.
    static constexpr int cascadeStep = 28;
    // A view smaller than this in either direction does not say its size.
    static constexpr int smallestView = 50;
    static constexpr ViewSize fallbackSize{640, 420};

    // The folder a plug-in's file chooser opened last, kept across launches.
    static constexpr const char* fileFolderKey = "pluginFileFolder";

    // Without a window system the window button does nothing. `edited` is told when the user
    // changes a sound in a window.
    PluginWindows(EditorWindows* system, std::function<void()> edited,
                  Preferences* preferences = nullptr)
        : system_(system), edited_(std::move(edited)), preferences_(preferences) {}

    void showWindow(InstrumentSlot& slot);
    void closeWindow(int slotId);
    bool hasWindow(int slotId) const { return windows_.at(std::size_t(slotId)) != nullptr; }

    static std::string title(int slotId, const std::string& loadedName);
    static ViewSize contentSize(ViewSize preferred, ViewSize current);

private:
    void viewResized(int slotId, ViewSize size);

    EditorWindows* system_;
    std::function<void()> edited_;
    Preferences* preferences_;
    std::string fileFolder_; // when there are no preferences
    std::array<std::unique_ptr<EditorWindow>, 8> windows_;
};

} // namespace tessiro
