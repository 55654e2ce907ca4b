#pragma once

#include "util/Signal.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tessiro {

class TempoField;
class TransportClock;

// The strip that operates the transport clock: SYNC, the tempo (arrows and a typed value),
// Play/Stop and the bar and beat. Follows the clock, the host's running state and, once there
// is a recorder, its recording state (SYNC cannot change while recording).
class TransportBar : public QWidget {
public:
    TransportBar(TransportClock& clock, Observable<bool>& hostRunning,
                 Observable<bool>* recording = nullptr, QWidget* parent = nullptr);

    QCheckBox* syncSwitch() const { return sync_; }
    QWidget* tempoStepper() const { return stepper_; }
    TempoField* tempoField() const { return field_; }
    QPushButton* playButton() const { return play_; }
    QLabel* position() const { return position_; }
    QCheckBox* followSwitch() const { return follow_; }

private:
    void show();

    TransportClock& clock_;
    Observable<bool>& hostRunning_;
    Observable<bool>* recording_;
    QCheckBox* sync_;
    QLabel* tempoLabel_;
    QWidget* stepper_;
    TempoField* field_;
    QLabel* bpm_;
    QPushButton* play_;
    QLabel* position_;
    QCheckBox* follow_;
    std::vector<Connection> observers_;
};

} // namespace tessiro
