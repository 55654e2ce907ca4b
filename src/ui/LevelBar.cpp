#include "ui/LevelBar.h"

#include "host/MeterState.h"
#include "ui/AccessibleValue.h"
#include "ui/ReadoutPacer.h"
#include "ui/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessiro {

LevelBar::LevelBar(MeterState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
    levelObserver_ = state_.level.observe([this](float) {
        repaintIfChanged();
        publishLevel();
    });
    publishLevel();
    clipObserver_ = state_.clipping.observe([this](bool) { repaintIfChanged(); });
}

LevelBar::~LevelBar() {
    ReadoutPacer::instance().cancel(this);
}

double LevelBar::levelDb(float level) {
    return std::clamp(double(level), 0.0, 1.0) * meterRangeDb - meterRangeDb;
}

void LevelBar::publishLevel() {
    // A level that rounds to the value the readout holds is not news at all.
    const double db = std::round(levelDb(state_.level.get()));
    if (db == publishedDb_) {
        ReadoutPacer::instance().cancel(this);
        return;
    }
    auto tell = [this] {
        const double now = std::round(levelDb(state_.level.get()));
        if (now == publishedDb_) return;
        publishedDb_ = now;
        setAccessibleValue(*this, QAccessible::ProgressBar, QString::number(now, 'f', 0) + " dB",
                           now, -meterRangeDb, 0);
    };
    // Screen readers hear of the level a few times a second, not at the meter's rate; without
    // one listening, the readout just keeps up, and no timer runs for it.
    if (QAccessible::isActive()) {
        ReadoutPacer::instance().schedule(this, tell);
    } else {
        tell();
    }
}

QColor LevelBar::fillColour(float level, bool clipping) {
    if (clipping) return Theme::red();
    if (level > 0.85f) return Theme::orange();
    return Theme::green();
}

int LevelBar::fillPixels() const {
    return int(std::lround(std::clamp(double(state_.level.get()), 0.0, 1.0) * width()));
}

int LevelBar::colourIndex() const {
    if (state_.clipping.get()) return 2;
    return state_.level.get() > 0.85f ? 1 : 0;
}

void LevelBar::repaintIfChanged() {
    // A level that moves within one pixel and keeps its colour looks the same.
    if (fillPixels() == paintedPixels_ && colourIndex() == paintedColour_) return;
    repaintLook(*this);
}

void LevelBar::prepareCaches() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (track_.size() == pixels && track_.devicePixelRatio() == ratio) return;
    const QRectF whole(0, 0, width(), height());
    const double radius = height() / 2.0;
    auto capsule = [&](QPixmap& target, const QColor& colour) {
        target = QPixmap(pixels);
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(whole, radius, radius);
    };
    capsule(track_, Theme::withAlpha(Theme::secondary(), 0.15));
    capsule(fills_[0], fillColour(0, false));
    capsule(fills_[1], fillColour(1, false));
    capsule(fills_[2], fillColour(0, true));
}

void LevelBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintLook(p);
}

void LevelBar::paintLook(QPainter& p) {
    prepareCaches();
    paintedPixels_ = fillPixels();
    paintedColour_ = colourIndex();
    const QPixmap& behind = backdrop_.behind(*this);
    if (behind.cacheKey() != baseBehind_ || track_.cacheKey() != baseTrack_) {
        // The empty meter and the full one in each colour over what lies behind them.
        base_ = Backdrop::opaquely(behind, track_);
        for (int i = 0; i < 3; ++i)
            filled_[i] = Backdrop::opaquely(base_, fills_[i]);
        baseBehind_ = behind.cacheKey();
        baseTrack_ = track_.cacheKey();
    }
    const int fill = paintedPixels_;
    if (fill <= 0) {
        p.drawPixmap(0, 0, base_);
        return;
    }
    // A capsule as wide as the level: the full meter's left part, then the empty one's right
    // part, and the full capsule's right end over it.
    const qreal ratio = track_.devicePixelRatio();
    const int end = std::min(fill / 2, height() / 2);
    auto copy = [&](const QPixmap& from, int to, int at, int w) {
        p.drawPixmap(QRectF(to, 0, w, height()), from,
                     QRectF(at * ratio, 0, w * ratio, height() * ratio));
    };
    copy(filled_[paintedColour_], 0, 0, fill - end);
    copy(base_, fill - end, fill - end, width() - (fill - end));
    if (end > 0) copy(fills_[paintedColour_], fill - end, width() - end, end);
}

} // namespace tessiro
