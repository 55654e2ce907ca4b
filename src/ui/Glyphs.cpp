/*
 * Draws the icons as vector shapes instead of loading images. paintGlyph() wraps the painter in a
 * Pen that maps design coordinates onto the target box, and paintInto() draws the shapes for the
 * chosen glyph. GlyphEngine and AppIconEngine put such drawing behind QIcon, which asks them to
 * paint at the size it needs; their pixmap() runs the same paint() on a transparent pixmap.
 * Drawing changes the painter's pen and brush, so the engines save and restore its state around
 * it.
 */
#include "ui/Glyphs.h"

#include "ui/Theme.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <array>

namespace tessiro {

namespace {

// Paints in a 16 × 16 design square mapped onto `box`.
class Pen {
public:
    Pen(QPainter& p, const QRectF& box, const QColor& color) : p_(p), color_(color) {
        // The shorter side sets the scale, and the spare length is split evenly. A box of 32 by 20
        // gives a side of 20, a scale of 1.25 and an origin 6 in from the left edge.
        double side = std::min(box.width(), box.height());
        scale_ = side / 16.0;
        origin_ = QPointF(box.center().x() - side / 2, box.center().y() - side / 2);
    }
    QPointF at(double x, double y) const { return origin_ + QPointF(x * scale_, y * scale_); }
    QRectF rect(double x, double y, double w, double h) const {
        return QRectF(at(x, y), QSizeF(w * scale_, h * scale_));
    }
    double len(double v) const { return v * scale_; }
    // Clears the brush as well as setting the pen, while fill() does the reverse. Each call stays
    // in force until the next, so a shape needs the right one called before it.
    void stroke(double width) {
        QPen pen(color_, len(width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
    }
    void fill(const QColor& c) {
        p_.setPen(Qt::NoPen);
        p_.setBrush(c);
    }
    void fill() { fill(color_); }
    QPainter& painter() { return p_; }
    const QColor& color() const { return color_; }

private:
    QPainter& p_;
    QColor color_;
    double scale_ = 1;
    QPointF origin_;
};

// The dark mark cut into filled glyphs.
QColor cutColor() {
    // The mark is painted in this colour over the filled shape; nothing is made transparent.
    return Theme::bg();
}

void paintInto(Pen& g, Glyph glyph) {
    QPainter& p = g.painter();
    switch (glyph) {
    case Glyph::play: {
        QPainterPath path;
        path.moveTo(g.at(4.5, 2.5));
        path.lineTo(g.at(13, 8));
        path.lineTo(g.at(4.5, 13.5));
        path.closeSubpath();
        g.fill();
        p.drawPath(path);
        break;
    }
    case Glyph::stop:
        g.fill();
        p.drawRoundedRect(g.rect(3.5, 3.5, 9, 9), g.len(1.5), g.len(1.5));
        break;
    case Glyph::refresh: {
        g.stroke(1.6);
        QRectF circle = g.rect(3, 3, 10, 10);
        // Qt counts arcs in sixteenths of a degree, from three o'clock and counter-clockwise. This
        // one starts at 100 degrees and runs 300 clockwise, ending at 160, which leaves a gap of
        // 60 degrees at the upper left.
        p.drawArc(circle, 100 * 16, -300 * 16);
        QPainterPath head;
        head.moveTo(g.at(8.2, 0.6));
        head.lineTo(g.at(11.2, 3.0));
        head.lineTo(g.at(8.2, 5.4));
        head.closeSubpath();
        g.fill();
        p.drawPath(head);
        break;
    }
    case Glyph::speaker: {
        QPainterPath path;
        path.moveTo(g.at(2, 6));
        path.lineTo(g.at(5, 6));
        path.lineTo(g.at(9, 2.5));
        path.lineTo(g.at(9, 13.5));
        path.lineTo(g.at(5, 10));
        path.lineTo(g.at(2, 10));
        path.closeSubpath();
        g.fill();
        p.drawPath(path);
        g.stroke(1.3);
        // Runs from 55 degrees below three o'clock to 55 above it, so the wave bulges evenly to
        // the right.
        p.drawArc(g.rect(7.5, 5, 5, 6), -55 * 16, 110 * 16);
        break;
    }
    case Glyph::keyboard: {
        g.stroke(1.2);
        p.drawRoundedRect(g.rect(1, 3.5, 14, 9), g.len(1.5), g.len(1.5));
        g.fill();
        // The keys of a row start at 3 and step by 2.2, so the fifth starts at 11.8 and ends at
        // 13.1, inside the body's right edge at 15.
        for (int row = 0; row < 2; ++row) {
            for (int k = 0; k < 5; ++k) {
                p.drawRect(g.rect(3 + k * 2.2, 5.3 + row * 2.2, 1.3, 1.3));
            }
        }
        p.drawRect(g.rect(4.5, 9.7, 7, 1.3));
        break;
    }
    case Glyph::sliders: {
        // Horizontal knob positions from the top line down; the lines lie at 3.5, 8 and 12.5.
        const std::array<double, 3> knobs = {10.5, 5, 8.5};
        for (int i = 0; i < 3; ++i) {
            double y = 3.5 + i * 4.5;
            g.stroke(1.3);
            p.drawLine(g.at(1.5, y), g.at(14.5, y));
            g.fill();
            p.drawEllipse(g.at(knobs[size_t(i)], y), g.len(2), g.len(2));
        }
        break;
    }
    case Glyph::xmark:
        g.stroke(2.0);
        p.drawLine(g.at(4, 4), g.at(12, 12));
        p.drawLine(g.at(12, 4), g.at(4, 12));
        break;
    case Glyph::checkmarkCircle: {
        g.fill();
        p.drawEllipse(g.rect(1, 1, 14, 14));
        // stroke() would take the glyph's own colour, and the tick would vanish into the disc.
        QPen pen(cutColor(), g.len(1.8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath check;
        check.moveTo(g.at(4.8, 8.3));
        check.lineTo(g.at(7.1, 10.6));
        check.lineTo(g.at(11.3, 5.6));
        p.drawPath(check);
        break;
    }
    case Glyph::warning: {
        QPainterPath triangle;
        triangle.moveTo(g.at(8, 1.2));
        triangle.lineTo(g.at(15.3, 14.3));
        triangle.lineTo(g.at(0.7, 14.3));
        triangle.closeSubpath();
        g.stroke(1.0);
        // Has to follow stroke(), which clears the brush. Filling and outlining in one colour
        // gives the triangle rounded corners through the pen's round joins.
        p.setBrush(g.color());
        p.drawPath(triangle);
        g.fill(cutColor());
        p.drawRoundedRect(g.rect(7.2, 5.2, 1.6, 5.2), g.len(0.8), g.len(0.8));
        p.drawEllipse(g.at(8, 12.2), g.len(0.95), g.len(0.95));
        break;
    }
    case Glyph::question: {
        g.stroke(1.9);
        QPainterPath path;
        path.moveTo(g.at(4.9, 5.6));
        // The first curve arches over the top from left to right; the second swings back to the
        // middle and ends the stem above the dot.
        path.cubicTo(g.at(4.9, 1.6), g.at(11.3, 1.6), g.at(11.3, 5.4));
        path.cubicTo(g.at(11.3, 8.0), g.at(8.0, 8.2), g.at(8.0, 10.4));
        p.drawPath(path);
        g.fill();
        p.drawEllipse(g.at(8, 13.4), g.len(1.2), g.len(1.2));
        break;
    }
    case Glyph::recordCircle:
        g.stroke(1.3);
        p.drawEllipse(g.rect(1.2, 1.2, 13.6, 13.6));
        g.fill();
        p.drawEllipse(g.rect(4.5, 4.5, 7, 7));
        break;
    case Glyph::stopCircle:
        g.fill();
        p.drawEllipse(g.rect(1, 1, 14, 14));
        g.fill(cutColor());
        p.drawRoundedRect(g.rect(5.2, 5.2, 5.6, 5.6), g.len(1), g.len(1));
        break;
    case Glyph::ellipsisCircle:
        g.stroke(1.2);
        p.drawEllipse(g.rect(1.2, 1.2, 13.6, 13.6));
        g.fill();
        for (double x : {4.9, 8.0, 11.1})
            p.drawEllipse(g.at(x, 8), g.len(1.05), g.len(1.05));
        break;
    }
}

class GlyphEngine final : public QIconEngine {
public:
    GlyphEngine(Glyph glyph, QColor color, QColor disabled)
        : glyph_(glyph), color_(color),
          disabled_(disabled.isValid() ? disabled : Theme::withAlpha(Theme::faint(), 0.55)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Only the disabled mode has a colour of its own; active and selected icons look like
        // normal ones, and the on/off state is ignored.
        QColor c = mode == QIcon::Disabled ? disabled_ : color_;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        paintGlyph(*painter, glyph_, rect, c);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // A new pixmap has undefined contents, so it must be cleared before shapes that leave
        // parts uncovered are drawn.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new GlyphEngine(glyph_, color_, disabled_); }

private:
    Glyph glyph_;
    QColor color_;
    QColor disabled_;
};

class AppIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The design square is 64 units here, not 16, so a 128 pixel icon has a scale of 2.
        const double s = std::min(rect.width(), rect.height()) / 64.0;
        const QPointF o(rect.center().x() - 32 * s, rect.center().y() - 32 * s);
        painter->setPen(QPen(Theme::line(), 2 * s));
        painter->setBrush(Theme::bg());
        painter->drawRoundedRect(QRectF(o + QPointF(3 * s, 3 * s), QSizeF(58 * s, 58 * s)), 13 * s,
                                 13 * s);
        // Bar heights in design units. The bars are 4 wide and 6 apart, filling 12 to 52 across,
        // and all stand on the line at 50, so the tallest reaches up to 10. The first four take
        // the accent.
        const std::array<double, 7> heights = {16, 24, 32, 40, 28, 20, 12};
        painter->setPen(Qt::NoPen);
        for (size_t i = 0; i < heights.size(); ++i) {
            painter->setBrush(i < 4 ? Theme::accent() : Theme::withAlpha(Theme::faint(), 0.6));
            double x = 12 + double(i) * 6;
            painter->drawRect(
                QRectF(o + QPointF(x * s, (50 - heights[i]) * s), QSizeF(4 * s, heights[i] * s)));
        }
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new AppIconEngine; }
};

} // namespace

// Leaves the pen and brush changed and does not switch antialiasing on; both are up to the caller.
void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color) {
    Pen pen(painter, box, color);
    paintInto(pen, glyph);
}

QIcon glyphIcon(Glyph glyph, const QColor& color, const QColor& disabled) {
    // QIcon takes ownership of the engine.
    return QIcon(new GlyphEngine(glyph, color, disabled));
}

QIcon applicationIcon() {
    return QIcon(new AppIconEngine);
}

} // namespace tessiro
