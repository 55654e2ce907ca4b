/*
 * Overlays a ring on the focused control by filtering its paint events. follow() runs at
 * construction and on each focus change in the application, moving the event filter from the old
 * control to the new one.
 */
#include "ui/FocusRing.h"

#include "ui/Theme.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace tessiro {

FocusRing::FocusRing(QWidget& window) : QObject(&window), window_(window) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
    // A control may already have the focus, and no signal would announce it.
    follow(QApplication::focusWidget());
}

void FocusRing::follow(QWidget* focused) {
    // Focus in another window counts as no focus here.
    if (focused && focused->window() != &window_) focused = nullptr;
    if (focused == target_) return;
    if (target_) {
        target_->removeEventFilter(this);
        // Repaints the old control without its ring.
        target_->update();
    }
    target_ = focused;
    if (target_) {
        target_->installEventFilter(this);
        target_->update();
    }
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    // The direct event() call below bypasses event filters, so it cannot come back here.
    if (event->type() != QEvent::Paint || watched != target_) return false;
    // The control paints itself first; the ring goes on top.
    static_cast<QObject*>(target_.data())->event(event);
    QPainter p(target_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::accent(), width));
    p.setBrush(Qt::NoBrush);
    // Half the pen width, here 1, keeps the stroke inside the control.
    const double inset = width / 2;
    QRectF box = QRectF(target_->rect()).adjusted(inset, inset, -inset, -inset);
    // A control 8 high leaves a box of 6, so the radius drops to 3.
    double radius = std::min({5.0, box.width() / 2, box.height() / 2});
    p.drawRoundedRect(box, radius, radius);
    // A soft inner halo tells the focus apart from a plain accent outline (the selected setup).
    QRectF halo = box.adjusted(width, width, -width, -width);
    if (halo.width() > 2 * width && halo.height() > 2 * width) {
        p.setPen(QPen(Theme::withAlpha(Theme::accent(), 0.4), width));
        double inner = std::max(0.0, radius - width);
        p.drawRoundedRect(halo, inner, inner);
    }
    // Stops a second paint, which would cover the ring.
    return true;
}

} // namespace tessiro
