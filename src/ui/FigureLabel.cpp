#include "ui/FigureLabel.h"

#include <QPainter>
#include <QStyleOption>
#include <QTextDocument>

namespace tessiro {

bool FigureLabel::isOnePlainLine() const {
    const Qt::Alignment across = alignment() & Qt::AlignHorizontal_Mask;
    const bool plain = textFormat() == Qt::PlainText ||
                       (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    return plain && !wordWrap() && !buddy() && frameWidth() == 0 && margin() == 0 &&
           indent() <= 0 && (across == Qt::AlignLeft || across == Qt::AlignLeading) &&
           layoutDirection() == Qt::LeftToRight && !text().contains(QLatin1Char('\n')) &&
           pixmap().isNull();
}

void FigureLabel::paintEvent(QPaintEvent* event) {
    if (text().isEmpty() || !isOnePlainLine()) {
        QLabel::paintEvent(event);
        return;
    }
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    // Where QPainter::drawText puts a line in the rectangle, and clipped to it as there.
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    const qreal lineHeight = metrics.ascent() + metrics.descent();
    qreal top = area.top();
    if (alignment() & Qt::AlignBottom) {
        top += area.height() - lineHeight;
    } else if (alignment() & Qt::AlignVCenter) {
        top += (area.height() - lineHeight) / 2;
    }
    const QStaticText& line = laidOut(text());
    if (line.size().width() > area.width() || lineHeight > area.height())
        painter.setClipRect(area, Qt::IntersectClip);
    painter.drawStaticText(QPointF(area.left(), top), line);
}

const QStaticText& FigureLabel::laidOut(const QString& text) {
    // A text laid out in another font would be laid out again at each repaint.
    if (laidOutFont_ != font() || laidOut_.size() >= 64) {
        laidOut_.clear();
        laidOutFont_ = font();
    }
    auto found = laidOut_.find(text);
    if (found != laidOut_.end()) return *found;
    QStaticText line(text);
    line.setTextFormat(Qt::PlainText);
    line.prepare(QTransform(), font());
    return *laidOut_.insert(text, line);
}

} // namespace tessiro
