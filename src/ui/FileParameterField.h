#pragma once

#include "platform/PluginEditor.h"

#include <QStringList>
#include <QWidget>

#include <string>

class QLabel;
class QPushButton;

namespace tessiro {

// One file a plug-in takes (a sample, a sound font): the file it reports, and a button that
// opens a file chooser filtered by the types it names, in the folder chosen last.
class FileParameterField : public QWidget {
    Q_OBJECT
public:
    // `named` puts the parameter's label in front (for the window's toolbar).
    FileParameterField(PluginEditor* editor, FileParameterInfo parameter, EditorCallbacks callbacks,
                       bool named, QWidget* parent = nullptr);

    // Shows the file the plug-in last reported.
    void refresh();
    // Gives the plug-in `path`, as choosing it in the dialog does.
    void choose(const QString& path);

    static QStringList nameFilters(const FileParameterInfo& parameter);
    const FileParameterInfo& parameter() const { return parameter_; }
    QPushButton* button() const { return button_; }
    QString shownFile() const;

private:
    void openChooser();

    PluginEditor* editor_;
    FileParameterInfo parameter_;
    EditorCallbacks callbacks_;
    QLabel* file_ = nullptr;
    QPushButton* button_ = nullptr;
    std::string shown_;
    bool known_ = false;
};

} // namespace tessiro
