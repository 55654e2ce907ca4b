#include "ui/ActivityDot.h"

#include "host/MeterState.h"
#include "ui/Theme.h"

#include <QPainter>

#include <cmath>

namespace tessiro {

ActivityDot::ActivityDot(MeterState& state, double diameter, QWidget* parent)
    : QWidget(parent), state_(state), diameter_(diameter) {
    setFixedSize(sizeHint());
    observer_ = state_.midi.observe([this](bool) { update(); });
}

QSize ActivityDot::sizeHint() const {
    int side = int(std::ceil(diameter_));
    return {side, side};
}

bool ActivityDot::isLit() const {
    return state_.midi.get();
}

void ActivityDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isLit() ? Theme::orange() : Theme::withAlpha(Theme::grey(), 0.3));
    p.drawEllipse(QRectF(0, 0, diameter_, diameter_));
}

} // namespace tessiro
