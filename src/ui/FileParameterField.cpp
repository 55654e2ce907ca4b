/*
 * Lets the user pick a file for one plug-in parameter and shows the name of the file the editor
 * reports. The button opens the chooser, whose result goes through choose() to the editor;
 * refresh() then reads the value back, so the label follows what the editor holds and not what was
 * picked. With a null editor the field shows the no-file text and ignores choices.
 */
#include "ui/FileParameterField.h"

#include "ui/QtStrings.h"
#include "ui/UiTexts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessiro {

namespace {

constexpr int fileNameWidth = 200;

} // namespace

FileParameterField::FileParameterField(PluginEditor* editor, FileParameterInfo parameter,
                                       EditorCallbacks callbacks, bool named, QWidget* parent)
    : QWidget(parent), editor_(editor), parameter_(std::move(parameter)),
      callbacks_(std::move(callbacks)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // Read from the member, since the constructor's argument has been moved from by now.
    const QString label = qs(parameter_.label);
    if (named) line->addWidget(new QLabel(label + QLatin1Char(':'), this));
    file_ = new QLabel(this);
    file_->setMinimumWidth(named ? fileNameWidth / 2 : fileNameWidth);
    file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(file_, 1);
    button_ = new QPushButton(qs(uiTexts::chooseFile), this);
    // The label is added so that a screen reader can tell several such buttons apart.
    button_->setAccessibleName(qs(uiTexts::chooseFile) + QLatin1Char(' ') + label);
    connect(button_, &QPushButton::clicked, this, [this] { openChooser(); });
    line->addWidget(button_);
    refresh();
}

// For the label "Sample" with the extension wav, the first entry is "Sample (*.wav *.WAV)".
// Without extensions only the entry for all files remains.
QStringList FileParameterField::nameFilters(const FileParameterInfo& parameter) {
    QStringList filters;
    if (!parameter.extensions.empty()) {
        QStringList patterns;
        for (const std::string& extension : parameter.extensions) {
            patterns << QStringLiteral("*.") + qs(extension);
            // File systems here tell case apart; files from elsewhere often come in capitals.
            patterns << QStringLiteral("*.") + qs(extension).toUpper();
        }
        filters << qs(parameter.label) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    filters << qs(uiTexts::allFiles) + QStringLiteral(" (*)");
    return filters;
}

QString FileParameterField::shownFile() const {
    return file_->text();
}

void FileParameterField::refresh() {
    const std::string value = editor_ ? editor_->fileParameterValue(parameter_.uri) : "";
    // shown_ starts empty, so without known_ an empty first value would return here and leave the
    // label blank instead of showing the no-file text.
    if (known_ && value == shown_) return;
    known_ = true;
    shown_ = value;
    const QString path = qs(value);
    file_->setText(path.isEmpty() ? qs(uiTexts::noFile) : QFileInfo(path).fileName());
    file_->setToolTip(path);
}

void FileParameterField::choose(const QString& path) {
    if (!editor_ || path.isEmpty()) return;
    // The folder is reported before the editor is asked, so it counts even when the file is then
    // refused.
    if (callbacks_.folderChosen) {
        callbacks_.folderChosen(QFileInfo(path).absolutePath().toStdString());
    }
    // On refusal the label stays as it was and no edit is reported.
    if (!editor_->setFileParameter(parameter_.uri, path.toStdString())) return;
    refresh();
    if (callbacks_.edited) callbacks_.edited();
}

void FileParameterField::openChooser() {
    QString folder = callbacks_.lastFolder ? qs(callbacks_.lastFolder()) : QString();
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    QFileDialog dialog(window(), qs(uiTexts::chooseFileTitle), folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters(parameter_));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    choose(dialog.selectedFiles().constFirst());
}

} // namespace tessiro
