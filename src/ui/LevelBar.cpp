#include "ui/LevelBar.h"

#include "host/MeterState.h"
#include "ui/AccessibleValue.h"
#include "ui/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessiro {

LevelBar::LevelBar(MeterState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    levelObserver_ = state_.level.observe([this](float) {
        update();
        publishLevel();
    });
    publishTimer_.setSingleShot(true);
    connect(&publishTimer_, &QTimer::timeout, this, [this] { publishLevel(); });
    publishLevel();
    clipObserver_ = state_.clipping.observe([this](bool) { update(); });
}

double LevelBar::levelDb(float level) {
    return std::clamp(double(level), 0.0, 1.0) * meterRangeDb - meterRangeDb;
}

void LevelBar::publishLevel() {
    // Screen readers hear of the level a few times a second, not at the meter's rate.
    constexpr int intervalMs = 250;
    if (published_.isValid() && published_.elapsed() < intervalMs) {
        if (!publishTimer_.isActive()) {
            publishTimer_.start(intervalMs - int(published_.elapsed()));
        }
        return;
    }
    published_.start();
    double db = std::round(levelDb(state_.level.get()));
    setAccessibleValue(*this, QAccessible::ProgressBar, QString::number(db, 'f', 0) + " dB", db,
                       -meterRangeDb, 0);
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
