/*
 * Gives the application one look: a style based on Fusion, a dark palette, a base font and a
 * tooltip rule. Theme::apply() installs them on the application object, where widgets pick them
 * up. Theme::font() and Theme::monospace() build single fonts on demand through sized(), taking
 * the family from the application or the system and replacing size and weight.
 */
#include "ui/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace tessiro {

namespace {

QFont sized(QFont f, double pixels, QFont::Weight weight) {
    // Rounds to whole pixels, as setPixelSize() takes an int: 12.5 becomes 13. The hinting test
    // below uses the unrounded size, so 11.5 is drawn at 12 pixels yet still without full hinting.
    f.setPixelSize(int(pixels + 0.5));
    f.setWeight(weight);
    // Hinting at small sizes squeezes the accents off capitals ("Ó" drawn as "O").
    if (pixels < 12) f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace

QFont Theme::font(double pixels, QFont::Weight weight) {
    // Reads the application font on each call, so a font made before apply() does not get changes
    // made there.
    return sized(QApplication::font(), pixels, weight);
}

QFont Theme::monospace(double pixels, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixels, weight);
}

namespace {

// Fusion as it is, except that dialog buttons carry no stock icons (they clash with the palette).
class TessiroStyle final : public QProxyStyle {
public:
    // The proxy style takes ownership of the Fusion style and passes on whatever is not overridden
    // here.
    TessiroStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Check boxes filled with the accent while on; Fusion's dark box disappears on our surface.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // A partly checked box counts as on for the fill but gets no check mark further down,
        // which tells it apart from a checked one.
        const bool on = option->state & (State_On | State_NoChange);
        const bool enabled = option->state & State_Enabled;
        QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor fill = on ? Theme::accent() : QColor(31, 43, 56);
        if (!enabled) fill = Theme::withAlpha(fill, 0.45);
        // Only an empty box needs an outline; a filled one stands out by its colour.
        painter->setPen(on ? Qt::NoPen : QPen(Theme::faint(), 1));
        painter->setBrush(fill);
        painter->drawRoundedRect(box, 3, 3);
        if (option->state & State_On) {
            QPen mark(Theme::onAccent(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(mark);
            painter->setBrush(Qt::NoBrush);
            QPainterPath check;
            // The points are fractions of the box, so the mark scales with it. In a box 10 wide
            // and high at the origin, it runs from (2.2, 5.2) over (4.2, 7.2) to (7.8, 3).
            check.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            check.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
            check.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            painter->drawPath(check);
        }
        // The painter belongs to the caller, so pen, brush and render hint must go back to what
        // they were.
        painter->restore();
    }
};

} // namespace

void Theme::apply(QApplication& app) {
    // The application takes ownership of the style.
    app.setStyle(new TessiroStyle);

    QPalette p;
    const QColor field(19, 28, 39);
    const QColor button(31, 43, 56);
    p.setColor(QPalette::Window, bg());
    p.setColor(QPalette::WindowText, text());
    p.setColor(QPalette::Base, field);
    p.setColor(QPalette::AlternateBase, surface());
    p.setColor(QPalette::ToolTipBase, surface());
    p.setColor(QPalette::ToolTipText, text());
    p.setColor(QPalette::PlaceholderText, faint());
    p.setColor(QPalette::Text, text());
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text());
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, line().lighter(130));
    p.setColor(QPalette::Midlight, line());
    p.setColor(QPalette::Mid, lineSoft());
    p.setColor(QPalette::Dark, bg().darker(130));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, accent());
    p.setColor(QPalette::HighlightedText, onAccent());
    p.setColor(QPalette::Link, accent());
    p.setColor(QPalette::LinkVisited, accent());
    // setColor() without a group sets the colour for all groups, disabled included. These
    // overrides therefore have to follow the general colours, or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, withAlpha(faint(), 0.55));
    }
    p.setColor(QPalette::Disabled, QPalette::Button, button.darker(115));
    p.setColor(QPalette::Disabled, QPalette::Highlight, line());
    app.setPalette(p);

    QFont base = app.font();
    base.setPixelSize(13);
    app.setFont(base);

    // Replaces the style sheet of the whole application, so further rules for it have to be added
    // to this string.
    app.setStyleSheet(
        QStringLiteral(
            "QToolTip { color: %1; background-color: %2; border: 1px solid %3; padding: 3px; }")
            .arg(text().name(), surface().name(), line().name()));
}

} // namespace tessiro
