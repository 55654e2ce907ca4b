#pragma once

#include "util/Signal.h"

#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace tessiro {

class InstrumentSlot;

// A slot's velocity curve and range and what else it receives, in the key range editor.
// Every change goes straight to the slot.
class ReceiveFilterView : public QWidget {
public:
    explicit ReceiveFilterView(InstrumentSlot& slot, QWidget* parent = nullptr);

    // For tests: the curve picker, the three velocity boxes (fixed, lowest, highest) and the
    // switches (sustain, other controllers, pitch bend, aftertouch, program change).
    QComboBox* curvePicker() const { return curve_; }
    QSpinBox* fixedBox() const { return fixed_; }
    QSpinBox* lowestBox() const { return low_; }
    QSpinBox* highestBox() const { return high_; }
    QCheckBox* receiveSwitch(std::size_t index) const { return switches_.at(index); }

private:
    void take();
    void showFilter();

    InstrumentSlot& slot_;
    QComboBox* curve_;
    QSpinBox* fixed_;
    QSpinBox* low_;
    QSpinBox* high_;
    std::array<QCheckBox*, 5> switches_{};
    bool showing_ = false;
    std::vector<Connection> observers_;
};

} // namespace tessiro
