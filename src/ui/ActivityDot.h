#pragma once

#include "util/Signal.h"

#include <QWidget>

namespace tessiro {

struct MeterState;

// A dot lit orange while MIDI flows through the meter's owner.
class ActivityDot : public QWidget {
public:
    ActivityDot(MeterState& state, double diameter, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool isLit() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MeterState& state_;
    double diameter_;
    Connection observer_;
};

} // namespace tessiro
