#pragma once

#include "util/Signal.h"

#include <QWidget>

#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;

namespace tessiro {

class SessionRecorder;
class TessiroManager;

// The record button with the elapsed time, and the ⋯ menu of the recordings (stems on or off,
// the folder, showing it). Reads the host's recorder; Ctrl+R presses the button.
class RecordControls : public QWidget {
public:
    explicit RecordControls(TessiroManager& host, QWidget* parent = nullptr);

    QPushButton* recordButton() const { return button_; }
    QToolButton* menuButton() const { return menu_; }
    QLabel* elapsedText() const { return time_; }
    QAction* stemsAction() const { return stems_; }
    QAction* folderAction() const { return folder_; }
    QAction* revealAction() const { return reveal_; }

private:
    void showState();

    TessiroManager& host_;
    SessionRecorder& recorder_;
    QWidget* dot_;
    QLabel* time_;
    QPushButton* button_;
    QToolButton* menu_;
    QAction* stems_;
    QAction* folder_;
    QAction* reveal_;
    std::vector<Connection> observers_;
};

} // namespace tessiro
