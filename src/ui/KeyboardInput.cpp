/*
 * Filters the application's events to turn the main window's keys into notes and button presses.
 * eventFilter() picks out key events addressed to the native window and passes them to
 * handleKey(), which offers each to the host first, then to a focused button or picker, and last
 * to the start/stop button. Returning true ends the event there; false lets it travel on to the
 * widgets.
 */
#include "ui/KeyboardInput.h"

#include "host/TessiroManager.h"
#include "midi/ComputerKeyboard.h"
#include "midi/KeyCode.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

namespace tessiro {

namespace {
// Shift is not among these, so a shifted key does not count as a command.
constexpr Qt::KeyboardModifiers commandModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
}

KeyboardInput::KeyboardInput(QWidget& window, TessiroManager& host, QAbstractButton* startStop)
    : window_(window), host_(host), startStopButton_(startStop) {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // A key let go while another program is active sends no release here, so its note
                // would keep sounding.
                if (state != Qt::ApplicationActive) host_.releaseAllKeyboardNotes();
            });
}

KeyboardInput::~KeyboardInput() {
    qApp->removeEventFilter(this);
}

bool KeyboardInput::textFieldHasFocus() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (auto* line = qobject_cast<QLineEdit*>(focus)) return !line->isReadOnly();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) return !spin->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(focus)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) return !plain->isReadOnly();
    return false;
}

// Works from the native scan code, so the keyboard layout does not matter. When it returns false,
// out is left untouched.
bool KeyboardInput::translate(const QKeyEvent& event, bool textFieldFocused, KeyEvent& out) {
    auto position = keyCodeForXkbKeycode(event.nativeScanCode());
    if (!position) return false;
    out.keyCode = *position;
    out.down = event.type() == QEvent::KeyPress;
    out.isRepeat = event.isAutoRepeat();
    out.commandModifier = (event.modifiers() & commandModifiers) != 0;
    out.textFieldFocused = textFieldFocused;
    return true;
}

bool KeyboardInput::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Each key event reaches the window first and then travels through its widgets; take it
        // once, at the window, before any widget sees it.
        if (watched != window_.windowHandle()) return false;
        return handleKey(*static_cast<QKeyEvent*>(event));
    case QEvent::WindowDeactivate:
        // Another window of this program can take the focus while the application stays active,
        // which the state change handler would not notice.
        if (watched == &window_) host_.releaseAllKeyboardNotes();
        return false;
    default:
        return false;
    }
}

QWidget* KeyboardInput::focusedControl() const {
    QWidget* focus = QApplication::focusWidget();
    // The start/stop button is left out, so Space on it takes the general path in handleKey() and
    // clicks it once.
    if (!focus || focus == startStopButton_ || focus->window() != &window_) return nullptr;
    if (qobject_cast<QAbstractButton*>(focus) || qobject_cast<QComboBox*>(focus)) return focus;
    return nullptr;
}

bool KeyboardInput::handleKey(QKeyEvent& event) {
    const bool textField = textFieldHasFocus();
    KeyEvent key;
    if (translate(event, textField, key) && host_.handleKey(key)) return true;

    // The keypad's Enter arrives with KeypadModifier set and must still count as unmodified.
    const bool plain =
        event.modifiers() == Qt::NoModifier || event.modifiers() == Qt::KeypadModifier;
    if (QWidget* control = focusedControl(); control && plain) {
        // The focused control answers Space itself; Return presses a focused button as well.
        auto* button = qobject_cast<QAbstractButton*>(control);
        bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
        if (button && enter) {
            // Repeats and the release are swallowed without a click, so holding Return presses the
            // button once.
            if (event.type() == QEvent::KeyPress && !event.isAutoRepeat()) button->click();
            return true;
        }
        // Passing the event on lets the control react to Space and keeps the host from being
        // toggled as well.
        if (event.key() == Qt::Key_Space) return false;
    }

    if (event.key() == Qt::Key_Space && event.modifiers() == Qt::NoModifier && !textField) {
        // A held Space toggles once.
        if (event.type() == QEvent::KeyPress && !event.isAutoRepeat() && startStopButton_) {
            startStopButton_->click();
        }
        // Repeats and the release are taken too, so that no widget sees part of a Space press.
        return true;
    }
    return false;
}

} // namespace tessiro
