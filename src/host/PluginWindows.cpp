/*
 * Opens a slot's editor window on the first request and afterwards shows that same window until
 * closeWindow() destroys it. A size is used only when both its directions reach smallestView,
 * whether a new window is placed or a view reports a new size later. The callbacks capture this
 * object, so it has to outlive the windows' use of them.
 */
#include "host/PluginWindows.h"

#include "host/InstrumentSlot.h"
#include "platform/Preferences.h"

namespace tessiro {

namespace {

bool saysItsSize(ViewSize size) {
    return size.width >= PluginWindows::smallestView && size.height >= PluginWindows::smallestView;
}

} // namespace

std::string PluginWindows::title(int slotId, const std::string& loadedName) {
    return std::to_string(slotId + 1) + ": " + loadedName;
}

ViewSize PluginWindows::contentSize(ViewSize preferred, ViewSize current) {
    // A view that prefers 10 x 10 but now measures 800 x 600 opens at 800 x 600.
    if (saysItsSize(preferred)) return preferred;
    if (saysItsSize(current)) return current;
    return fallbackSize;
}

void PluginWindows::showWindow(InstrumentSlot& slot) {
    if (!slot.unit() || !system_) return;
    auto& window = windows_.at(std::size_t(slot.id));
    if (window) {
        window->show();
        return;
    }
    const int id = slot.id;
    EditorCallbacks callbacks;
    // The id is captured and the window looked up again, so a size reported while create() still
    // runs finds a null window and is ignored.
    callbacks.resized = [this, id](ViewSize size) { viewResized(id, size); };
    callbacks.edited = [this] {
        if (edited_) edited_();
    };
    callbacks.lastFolder = [this] {
        if (!preferences_) return fileFolder_;
        return preferences_->string(fileFolderKey).value_or("");
    };
    callbacks.folderChosen = [this](const std::string& folder) {
        fileFolder_ = folder;
        if (preferences_) preferences_->setString(fileFolderKey, folder);
    };
    window = system_->create(title(id, slot.loadedName.get()), slot.unit()->editor(),
                             std::move(callbacks));
    if (!window) return;
    window->place(contentSize(window->preferredSize(), window->contentSize()), cascadeStep * id);
    window->show();
}

void PluginWindows::viewResized(int slotId, ViewSize size) {
    auto& window = windows_.at(std::size_t(slotId));
    if (!window || !saysItsSize(size)) return;
    // An equal size stops here, so a view reporting back the size just set causes no further
    // resize.
    if (window->contentSize() != size) window->resizeKeepingTopLeft(size);
}

void PluginWindows::closeWindow(int slotId) {
    windows_.at(std::size_t(slotId)).reset();
}

} // namespace tessiro
