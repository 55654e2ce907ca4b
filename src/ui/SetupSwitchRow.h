#pragma once

#include <QWidget>

#include "util/Signal.h"

#include <vector>

class QDoubleSpinBox;

namespace tessiro {

class ChannelPicker;
class MidiInputPicker;
class TessiroManager;

// How setups switch, under the setup places: "Setups follow Program Change" from an input and
// on a channel (or Off), and how long an instrument that a switch took away may ring out.
class SetupSwitchRow : public QWidget {
public:
    explicit SetupSwitchRow(TessiroManager& host, QWidget* parent = nullptr);

    MidiInputPicker* programInput() const { return input_; }
    ChannelPicker* programChannel() const { return channel_; }
    QDoubleSpinBox* tailLimit() const { return limit_; }

private:
    void showListen();

    TessiroManager& host_;
    MidiInputPicker* input_;
    ChannelPicker* channel_;
    QDoubleSpinBox* limit_;
    std::vector<Connection> observers_;
};

} // namespace tessiro
