/*
 * Keeps one cached picture of what a widget's ancestors paint behind it and renders it again when
 * the key of place, sizes, pixel ratio or palette differs. The reference handed out is to the
 * member pixmap, so a later call that misses the cache changes what it shows.
 */
#include "ui/Backdrop.h"

#include <QPainter>
#include <QWidget>

#include <vector>

namespace tessiro {

const QPixmap& Backdrop::behind(QWidget& widget) {
    QWidget* window = widget.window();
    const Key key{widget.mapTo(window, QPoint(0, 0)), widget.size(), window->size(),
                  widget.devicePixelRatioF(), window->palette().cacheKey()};
    if (key == key_ && !pixmap_.isNull()) return pixmap_;
    key_ = key;
    // The pixmap is sized in device pixels: a 20 by 10 widget at ratio 1.5 gets 30 by 15. Setting
    // the ratio next lets the painter keep working in widget coordinates.
    pixmap_ = QPixmap((QSizeF(key.size) * key.ratio).toSize());
    pixmap_.setDevicePixelRatio(key.ratio);
    pixmap_.fill(Qt::transparent);
    std::vector<QWidget*> ancestors;
    // The walk stops after the window itself, so a parent of that window is not drawn.
    for (QWidget* w = widget.parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        ancestors.push_back(w);
    QPainter painter(&pixmap_);
    // From the window down: each ancestor's own paint event (and the background it fills), its
    // other children left out, as the widget's siblings never overlap it.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        QWidget* ancestor = *it;
        const QRect place(widget.mapTo(ancestor, QPoint(0, 0)), key.size);
        const bool filled = ancestor->isWindow() || ancestor->autoFillBackground();
        ancestor->render(&painter, QPoint(), QRegion(place),
                         filled ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    }
    return pixmap_;
}

QPixmap Backdrop::opaquely(const QPixmap& under, const QPixmap& top) {
    QPixmap picture(under.size());
    picture.setDevicePixelRatio(under.devicePixelRatio());
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, under);
    painter.drawPixmap(0, 0, top);
    return picture;
}

} // namespace tessiro
