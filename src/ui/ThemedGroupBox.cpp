/*
 * Draws a titled frame and offers an inner layout for the group's rows. The constructor stacks the
 * title over content_, which callers fill. paintEvent() keeps the background in surface_ and
 * copies from it the part that needs repainting, so the shape is drawn anew only when the size or
 * the pixel ratio changes.
 */
#include "ui/ThemedGroupBox.h"

#include "ui/Theme.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessiro {

ThemedGroupBox::ThemedGroupBox(const QString& title, QWidget* parent) : QFrame(parent) {
    setAccessibleName(title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(8);

    title_ = new QLabel(title, this);
    title_->setFont(Theme::subheadline(QFont::DemiBold));
    QPalette p = title_->palette();
    p.setColor(QPalette::WindowText, Theme::text2());
    title_->setPalette(p);
    outer->addWidget(title_);

    content_ = new QVBoxLayout;
    content_->setContentsMargins(4, 4, 4, 4);
    content_->setSpacing(8);
    outer->addLayout(content_);
    // The group takes spare width but keeps the height its content asks for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThemedGroupBox::paintEvent(QPaintEvent* event) {
    // Meters repaint through the group many times a second: the path is built once per size.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The pixmap counts device pixels: a 200 by 100 group at ratio 1.5 needs 300 by 150. The first
    // paint gets here too, as the pixmap is still empty.
    if (surface_.size() != pixels || surface_.devicePixelRatio() != ratio) {
        surface_ = QPixmap(pixels);
        // Set before painting starts, so the shape can be drawn in widget coordinates.
        surface_.setDevicePixelRatio(ratio);
        surface_.fill(Qt::transparent);
        QPainter shapePainter(&surface_);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inward puts the one-pixel outline fully inside the widget.
        QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 8, 8);
        shapePainter.fillPath(shape, Theme::withAlpha(Theme::surface(), 0.9));
        shapePainter.setPen(QPen(Theme::line(), 1));
        shapePainter.drawPath(shape);
    }
    QPainter p(this);
    const QRect area = event->rect();
    // The target is in widget coordinates, the source in device pixels: at ratio 1.5, x 10 reads
    // from pixel 15.
    p.drawPixmap(area, surface_,
                 QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect());
}

} // namespace tessiro
