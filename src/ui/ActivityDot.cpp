/*
 * Paints a dot whose colour follows a MIDI flag, as cheaply as possible. A change of the flag
 * requests a repaint, and painting then goes through two caches: the bare dot for each state, and
 * that dot already merged with what lies behind it. The merged picture is rebuilt only when one of
 * its two sources has changed.
 */
#include "ui/ActivityDot.h"

#include "host/MeterState.h"
#include "ui/Theme.h"

#include <QPainter>

#include <cmath>

namespace tessiro {

ActivityDot::ActivityDot(MeterState& state, double diameter, QWidget* parent)
    : QWidget(parent), state_(state), diameter_(diameter) {
    setFixedSize(sizeHint());
    // The widget covers its whole area itself, so Qt need not clear it before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    observer_ = state_.midi.observe([this](bool) { repaintLook(*this); });
}

QSize ActivityDot::sizeHint() const {
    // Rounded up so that a fractional diameter is not cut off: 7.5 gives a side of 8.
    int side = int(std::ceil(diameter_));
    return {side, side};
}

bool ActivityDot::isLit() const {
    return state_.midi.get();
}

const QPixmap& ActivityDot::picture(bool lit) {
    // Dots flash with every note: each look is drawn once and copied after that.
    QPixmap& cached = lit ? lit_ : unlit_;
    const qreal ratio = devicePixelRatioF();
    // Device pixels: a side of 8 at ratio 2 needs a 16 by 16 picture. Moving to a screen with
    // another ratio therefore redraws it.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (cached.size() == pixels && cached.devicePixelRatio() == ratio) return cached;
    cached = QPixmap(pixels);
    cached.setDevicePixelRatio(ratio);
    cached.fill(Qt::transparent);
    QPainter p(&cached);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? Theme::orange() : Theme::withAlpha(Theme::grey(), 0.3));
    p.drawEllipse(QRectF(0, 0, diameter_, diameter_));
    return cached;
}

void ActivityDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintLook(p);
}

void ActivityDot::paintLook(QPainter& p) {
    const bool lit = isLit();
    const QPixmap& behind = backdrop_.behind(*this);
    const QPixmap& dot = picture(lit);
    Composed& composed = composed_[lit ? 1 : 0];
    // A redrawn pixmap has a new cache key, so comparing keys detects a change without comparing
    // pixels.
    if (composed.behind != behind.cacheKey() || composed.dot != dot.cacheKey()) {
        // The dot over what lies behind it: a flash is one copy.
        composed.picture = Backdrop::opaquely(behind, dot);
        composed.behind = behind.cacheKey();
        composed.dot = dot.cacheKey();
    }
    p.drawPixmap(0, 0, composed.picture);
}

} // namespace tessiro
