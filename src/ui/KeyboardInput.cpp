#include "ui/KeyboardInput.h"

#include "host/TessiroManager.h"
#include "midi/ComputerKeyboard.h"
#include "midi/KeyCode.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

namespace tessiro {

namespace {
constexpr Qt::KeyboardModifiers commandModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
}

KeyboardInput::KeyboardInput(QWidget& window, TessiroManager& host, std::function<void()> startStop)
    : window_(window), host_(host), startStop_(std::move(startStop)) {
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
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
        if (watched == &window_) host_.releaseAllKeyboardNotes();
        return false;
    default:
        return false;
    }
}

bool KeyboardInput::handleKey(QKeyEvent& event) {
    const bool textField = textFieldHasFocus();
    KeyEvent key;
    if (translate(event, textField, key) && host_.handleKey(key)) return true;

    if (event.key() == Qt::Key_Space && event.modifiers() == Qt::NoModifier && !textField) {
        // A held Space toggles once.
        if (event.type() == QEvent::KeyPress && !event.isAutoRepeat() && startStop_) startStop_();
        return true;
    }
    return false;
}

} // namespace tessiro
