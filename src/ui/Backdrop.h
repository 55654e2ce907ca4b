#pragma once

#include <QPixmap>
#include <QPoint>
#include <QSize>

class QWidget;

namespace tessiro {

// What lies behind a small widget that paints opaquely (Qt::WA_OpaquePaintEvent): its
// ancestors' own painting at its place, rendered once per place, size and look, so that a
// repaint of the widget touches nothing under it.
class Backdrop {
public:
    // Main thread, from the widget's paint event, before it paints.
    const QPixmap& behind(QWidget& widget);
    // `top` over `under` in one picture without alpha, as large as `under`: a repaint copies it
    // instead of blending the two.
    static QPixmap opaquely(const QPixmap& under, const QPixmap& top);

private:
    struct Key {
        QPoint at; // in the window
        QSize size;
        QSize windowSize;
        qreal ratio = 0;
        qint64 palette = 0;
        bool operator==(const Key&) const = default;
    };
    Key key_;
    QPixmap pixmap_;
};

} // namespace tessiro
