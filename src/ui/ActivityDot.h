#pragma once

#include "ui/Backdrop.h"
#include "ui/MeterOverlay.h"
#include "util/Signal.h"

#include <QPixmap>
#include <QWidget>

namespace tessiro {

struct MeterState;

// A dot lit orange while MIDI flows through the meter's owner.
class ActivityDot : public QWidget, public OverlaidLook {
public:
    ActivityDot(MeterState& state, double diameter, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool isLit() const;
    void paintLook(QPainter& p) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap& picture(bool lit);

    MeterState& state_;
    QPixmap lit_, unlit_;
    Backdrop backdrop_; // painted opaquely over it: a flash repaints the dot alone
    struct Composed {
        QPixmap picture;
        qint64 behind = 0;
        qint64 dot = 0;
    };
    Composed composed_[2]; // unlit, lit
    double diameter_;
    Connection observer_;
};

} // namespace tessiro
