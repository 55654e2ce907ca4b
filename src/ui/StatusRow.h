#pragma once

#include "util/Signal.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tessiro {

class ActivityDot;
class TessiroManager;

// The row under the header: state lamp and text, load meters, record controls, the global MIDI
// dot and the start/stop button.
class StatusRow : public QWidget {
public:
    explicit StatusRow(TessiroManager& host, QWidget* parent = nullptr);

    QPushButton* startStopButton() const { return startStop_; }
    QLabel* stateText() const { return state_; }
    ActivityDot* midiDot() const { return dot_; }
    // Places kept for the load meter strip and the record controls.
    QHBoxLayout* loadMeterPlace() const { return loadPlace_; }
    QHBoxLayout* recordPlace() const { return recordPlace_; }

private:
    void showState();

    TessiroManager& host_;
    QWidget* lamp_;
    QLabel* state_;
    QHBoxLayout* loadPlace_;
    QHBoxLayout* recordPlace_;
    ActivityDot* dot_;
    QPushButton* startStop_;
    std::vector<Connection> observers_;
};

} // namespace tessiro
