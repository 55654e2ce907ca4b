/*
 * Paints one plain line of text from a cached layout and hands other content to QLabel. A paint
 * first checks isOnePlainLine(), then rebuilds the cache if the text or font has changed, and
 * finally draws at a position worked out from the contents rectangle and vertical alignment.
 */
#include "ui/FigureLabel.h"

#include <QPainter>
#include <QStyleOption>
#include <QTextDocument>

namespace tessiro {

// The painting below starts at the left edge and knows nothing of margins, mnemonics or wrapping,
// so labels using them must fail here. A negative indent, QLabel's default, amounts to zero
// without a frame.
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
    // Colour is not part of the key, because the pen is set afresh at each paint.
    if (laidOutText_ != text() || laidOutFont_ != font()) {
        laidOut_ = QStaticText(text());
        laidOut_.setTextFormat(Qt::PlainText);
        laidOut_.prepare(QTransform(), font());
        laidOutText_ = text();
        laidOutFont_ = font();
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
    // With an area 30 high and a line of 20, bottom alignment moves the top down by 10 and
    // centring by 5.
    if (alignment() & Qt::AlignBottom) {
        top += area.height() - lineHeight;
    } else if (alignment() & Qt::AlignVCenter) {
        top += (area.height() - lineHeight) / 2;
    }
    const QSizeF size = laidOut_.size();
    if (size.width() > area.width() || lineHeight > area.height())
        painter.setClipRect(area, Qt::IntersectClip);
    painter.drawStaticText(QPointF(area.left(), top), laidOut_);
}

} // namespace tessiro
