#pragma once

#include "platform/PluginEditor.h"

#include <memory>
#include <string>

namespace tessiro {

// One plug-in window. Main thread.
class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    // The size its content asks for: the plug-in's own view, or the automatic editor's.
    virtual ViewSize preferredSize() const = 0;
    virtual ViewSize contentSize() const = 0;
    // Centred on the screen, then moved right and down by `offset` points.
    virtual void place(ViewSize content, int offset) = 0;
    // A new content size, the window's top-left corner staying where it is.
    virtual void resizeKeepingTopLeft(ViewSize content) = 0;
    virtual void show() = 0; // in front, with the keyboard focus
    virtual bool isVisible() const = 0;
};

// Makes plug-in windows. Main thread.
class EditorWindows {
public:
    virtual ~EditorWindows() = default;
    // A hidden window with the plug-in's own view when it has one that fits, else an automatic
    // editor (empty when `editor` is null).
    virtual std::unique_ptr<EditorWindow> create(const std::string& title, PluginEditor* editor,
                                                 EditorCallbacks callbacks) = 0;
};

} // namespace tessiro
