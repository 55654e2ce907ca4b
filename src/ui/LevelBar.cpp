#include "ui/LevelBar.h"

#include "host/MeterState.h"
#include "ui/Theme.h"

#include <QPainter>

#include <algorithm>

namespace tessiro {

LevelBar::LevelBar(MeterState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    levelObserver_ = state_.level.observe([this](float) { update(); });
    clipObserver_ = state_.clipping.observe([this](bool) { update(); });
}

QColor LevelBar::fillColour(float level, bool clipping) {
    if (clipping) return Theme::red();
    if (level > 0.85f) return Theme::orange();
    return Theme::green();
}

void LevelBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(0, 0, width(), height());
    const double radius = height() / 2.0;
    p.setBrush(Theme::withAlpha(Theme::secondary(), 0.15));
    p.drawRoundedRect(track, radius, radius);

    double level = std::clamp(double(state_.level.get()), 0.0, 1.0);
    if (level <= 0) return;
    p.setBrush(fillColour(state_.level.get(), state_.clipping.get()));
    p.drawRoundedRect(QRectF(0, 0, level * width(), height()), radius, radius);
}

} // namespace tessiro
