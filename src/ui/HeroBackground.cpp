/*
 * Paints a picture scaled to cover an area, under a gradient that fades into the theme's
 * background colour.
 */
#include "ui/HeroBackground.h"

#include "ui/Theme.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace tessiro {

const QImage& HeroBackground::picture() {
    static const QImage image(QStringLiteral(":/hero.jpg"));
    return image;
}

QRectF HeroBackground::pictureRect(const QSizeF& picture, const QRectF& area) {
    // At least 1, so an empty size cannot cause a division by zero.
    double w = std::max(picture.width(), 1.0);
    double h = std::max(picture.height(), 1.0);
    // The larger factor covers both axes. A 1000×500 picture in an 800×320 area gives max(0.8,
    // 0.64) = 0.8, so 800×400 is drawn; of the 80 surplus, 22% (17.6) is cut at the top.
    double s = std::max(area.width() / w, area.height() / h);
    QSizeF drawn(w * s, h * s);
    return QRectF(area.topLeft() + QPointF((area.width() - drawn.width()) * 0.5,
                                           (area.height() - drawn.height()) * 0.22),
                  drawn);
}

void HeroBackground::paint(QPainter& painter, const QRectF& area, const QImage& picture) {
    painter.save();
    // The scaled picture may reach beyond the area.
    painter.setClipRect(area);
    painter.fillRect(area, Theme::bg());
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(pictureRect(picture.size(), area), picture);
    }
    QLinearGradient fade(area.topLeft(), area.bottomLeft());
    fade.setColorAt(0, Theme::withAlpha(Theme::bg(), 0.20));
    fade.setColorAt(0.45, Theme::withAlpha(Theme::bg(), 0.55));
    fade.setColorAt(0.78, Theme::withAlpha(Theme::bg(), 0.92));
    fade.setColorAt(1, Theme::bg());
    painter.fillRect(area, fade);
    painter.restore();
}

} // namespace tessiro
