#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

namespace tessiro {

// The faded picture behind the top of the main window, or only the background colour when the
// program ships no picture.
struct HeroBackground {
    static constexpr double height = 320;

    // The picture from the resources (":/hero.jpg"), loaded once; null when absent or unreadable.
    static const QImage& picture();
    // Fills the area keeping the aspect ratio, centred across and showing more of the top.
    static QRectF pictureRect(const QSizeF& picture, const QRectF& area);
    static void paint(QPainter& painter, const QRectF& area, const QImage& picture);
};

} // namespace tessiro
