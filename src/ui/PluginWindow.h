#pragma once

#include "platform/EditorWindows.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;
class QToolButton;

namespace tessiro {

class AutomaticEditor;
class FileParameterField;

// One plug-in window: the presets menu (with "Save preset…") above the plug-in's own X11 editor
// (embedded in a native child window, with the plug-in's file choosers beside the menu) or,
// where that cannot be, an automatic editor. Idles the editor every 30 ms.
class PluginWindow : public QWidget, public EditorWindow {
    Q_OBJECT
public:
    static constexpr int idleMilliseconds = 30;

    PluginWindow(const std::string& title, PluginEditor* editor, EditorCallbacks callbacks);
    ~PluginWindow() override;

    ViewSize preferredSize() const override;
    ViewSize contentSize() const override;
    void place(ViewSize content, int offset) override;
    void resizeKeepingTopLeft(ViewSize content) override;
    void show() override;
    bool isVisible() const override { return QWidget::isVisible(); }

    // For tests: the automatic editor, null when the plug-in's own editor is shown.
    AutomaticEditor* automaticEditor() const { return automatic_; }
    QToolButton* presetsButton() const { return presets_; }
    // The file choosers in the toolbar (beside the plug-in's own editor only).
    const std::vector<FileParameterField*>& toolbarFiles() const { return toolbarFiles_; }
    // Saves the sound as a user preset, as the menu's "Save preset…" does once a name is
    // typed; an error text when it fails.
    std::optional<std::string> savePreset(const QString& name);
    std::uintptr_t nativeView() const { return nativeView_; }

private:
    void fillPresetMenu();
    void askForPresetName();
    void idle();
    // The size of the editor's own X11 window; zero when it cannot be read.
    ViewSize nativeViewSize() const;

    PluginEditor* editor_;
    EditorCallbacks callbacks_;
    QToolButton* presets_ = nullptr;
    QWidget* content_ = nullptr; // the native container or the automatic editor's frame
    AutomaticEditor* automatic_ = nullptr;
    std::vector<FileParameterField*> toolbarFiles_;
    std::unique_ptr<PluginView> view_;
    std::uintptr_t nativeView_ = 0; // the editor's own X11 window
    ViewSize lastNativeSize_;
    QTimer* idle_ = nullptr;
};

// Makes plug-in windows as Qt widgets.
class QtEditorWindows final : public EditorWindows {
public:
    // Told of each automatic editor made, with the plug-in it edits.
    std::function<void(PluginEditor*, AutomaticEditor&)> automaticEditorMade;
    std::unique_ptr<EditorWindow> create(const std::string& title, PluginEditor* editor,
                                         EditorCallbacks callbacks) override;
};

} // namespace tessiro
