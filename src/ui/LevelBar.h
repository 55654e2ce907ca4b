#pragma once

#include "util/Signal.h"

#include <QColor>
#include <QWidget>

namespace tessiro {

struct MeterState;

// A slot's level meter: a capsule filled to the level, green, orange above 0.85, red on clipping.
class LevelBar : public QWidget {
public:
    explicit LevelBar(MeterState& state, QWidget* parent = nullptr);
    static QColor fillColour(float level, bool clipping);
    QSize sizeHint() const override { return {100, 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MeterState& state_;
    Connection levelObserver_;
    Connection clipObserver_;
};

} // namespace tessiro
