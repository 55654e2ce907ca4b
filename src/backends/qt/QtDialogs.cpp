/*
 * Asks the user through modal Qt dialogs, placed over the active window. Each method blocks until
 * its dialog closes and returns the answer: the index of a button, or a text with nullopt for
 * cancel. The dialogs run an event loop of their own, so other work of the main thread can run
 * before a method returns.
 */
#include "backends/qt/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace tessiro {

namespace {

constexpr int minimumTextWidth = 360;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

int QtDialogs::alert(const std::string& message, const std::string& informative,
                     const std::vector<std::string>& buttons, int escapeButton) {
    QMessageBox box(QApplication::activeWindow());
    // Plain text: alerts may carry outside words (release notes), never markup to render.
    box.setTextFormat(Qt::PlainText);
    box.setText(qs(message));
    box.setInformativeText(qs(informative));
    // The box keeps its texts in child labels, and the informative one exists only once its text
    // is set, so this loop has to come after both setters.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        // Room for a sentence on a line, rather than a narrow column of wrapped words.
        if (!label->text().isEmpty()) label->setMinimumWidth(minimumTextWidth);
    }
    std::vector<QPushButton*> added;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The first test wins, so a single button accepts; three buttons get accept, action and
        // reject. Qt may arrange them by role, but the returned index follows the caller's order.
        auto role = i == 0                    ? QMessageBox::AcceptRole
                    : i + 1 == buttons.size() ? QMessageBox::RejectRole
                                              : QMessageBox::ActionRole;
        added.push_back(box.addButton(qs(buttons[i]), role));
    }
    // With no buttons given, OK stands in and answers 0, which also keeps the list from being
    // empty below.
    if (added.empty()) added.push_back(box.addButton(QMessageBox::Ok));
    box.setDefaultButton(added.front());
    // Escape and closing the window answer as the escape button does.
    int escape = escapeButton >= 0 && size_t(escapeButton) < added.size() ? escapeButton
                                                                          : int(added.size()) - 1;
    // With three buttons, an escape index of -1 or 7 has become 2 by now.
    box.setEscapeButton(added[size_t(escape)]);
    box.exec();
    for (size_t i = 0; i < added.size(); ++i) {
        if (box.clickedButton() == added[i]) return int(i);
    }
    // Reached when the clicked button is none of those added.
    return escape;
}

std::optional<std::string> QtDialogs::askName(const std::string& message,
                                              const std::string& informative,
                                              const std::string& proposed,
                                              const std::string& okButton,
                                              const std::string& cancelButton) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(qs(message));
    dialog.setLabelText(informative.empty() ? qs(message) : qs(message + "\n\n" + informative));
    dialog.setTextValue(qs(proposed));
    dialog.setMinimumWidth(minimumTextWidth + 60);
    dialog.setOkButtonText(qs(okButton));
    dialog.setCancelButtonText(qs(cancelButton));
    // OK with an empty field gives an empty string, not nullopt, so the caller has to tell the two
    // apart.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<std::string> QtDialogs::chooseFolder(const std::string& message,
                                                   const std::string& startFolder) {
    QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), qs(message),
                                                       qs(startFolder));
    // Qt reports a cancelled choice as an empty string.
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

} // namespace tessiro
