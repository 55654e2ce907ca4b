#pragma once

#include <QObject>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace tessiro {

struct KeyEvent;
class TessiroManager;

// Feeds the main window's key presses and releases to the computer keyboard, by physical
// position, and lets Space start and stop the host unless a button or picker has the focus (that
// control takes Space, and Return, itself). Installed on the application so that it sees every
// key before any widget does; losing the focus releases every note.
class KeyboardInput : public QObject {
public:
    KeyboardInput(QWidget& window, TessiroManager& host, QAbstractButton* startStop);
    ~KeyboardInput() override;

    // The key event as the computer keyboard sees it; absent for keys off the main block.
    static bool translate(const QKeyEvent& event, bool textFieldFocused, KeyEvent& out);
    // An editable text field (line edit, spin box, text editor) has the keyboard focus.
    static bool textFieldHasFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QKeyEvent& event);
    // The focused button or picker of this window, other than the start/stop button.
    QWidget* focusedControl() const;

    QWidget& window_;
    TessiroManager& host_;
    QAbstractButton* startStopButton_;
};

} // namespace tessiro
