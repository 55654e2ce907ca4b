#include "ui/MeterOverlay.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace tessiro {

void OverlaidLook::repaintLook(QWidget& self) {
    if (overlay_) {
        overlay_->repaintLook(*this);
    } else {
        self.update();
    }
}

MeterOverlay::MeterOverlay(QWidget& parent) : QWidget(&parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // It covers every pixel of its mask: nothing under it repaints with it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(parent.rect());
    parent.installEventFilter(this);
    fitMask();
    raise();
}

MeterOverlay::~MeterOverlay() {
    for (const Member& m : members_)
        m.look->overlay_ = nullptr;
}

void MeterOverlay::add(QWidget& widget, OverlaidLook& look) {
    members_.push_back({&widget, &look, {}, false});
    look.overlay_ = this;
    // The widget moves when it or any of its ancestors below the parent moves.
    for (QWidget* w = &widget; w && w != parentWidget(); w = w->parentWidget())
        w->installEventFilter(this); // once per widget however often installed
    connect(&widget, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); });
    fitMask();
}

void MeterOverlay::forget(QObject* gone) {
    std::erase_if(members_, [gone](const Member& m) { return m.widget == gone; });
    fitMask();
}

QRect MeterOverlay::placeOf(const QWidget& widget) const {
    return QRect(widget.mapTo(parentWidget(), QPoint(0, 0)), widget.size());
}

void MeterOverlay::repaintLook(const OverlaidLook& look) {
    for (const Member& m : members_) {
        if (m.look == &look) update(m.place);
    }
}

void MeterOverlay::fitMask() {
    QRegion places;
    for (Member& m : members_) {
        m.place = placeOf(*m.widget);
        m.visible = m.widget->isVisibleTo(parentWidget());
        if (m.visible) places += m.place;
    }
    // An empty mask would show the whole widget.
    setVisible(!places.isEmpty());
    if (!places.isEmpty() && places != mask()) setMask(places);
}

bool MeterOverlay::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == parentWidget()) setGeometry(parentWidget()->rect());
        fitMask();
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched != parentWidget()) fitMask();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MeterOverlay::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (const Member& m : members_) {
        if (!m.visible || !event->region().intersects(m.place)) continue;
        // One rectangle as the clip, not the event's many: the engine copies pictures straight
        // in then, instead of clipping them span by span.
        painter.setClipRect(m.place);
        painter.translate(m.place.topLeft());
        m.look->paintLook(painter);
        painter.translate(-m.place.topLeft());
    }
}

} // namespace tessiro
