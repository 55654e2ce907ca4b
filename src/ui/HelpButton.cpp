/*
 * Sets up and paints a round button of fixed size with a question mark in the middle, drawn more
 * opaque while pressed.
 */
#include "ui/HelpButton.h"

#include "ui/Glyphs.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QPainter>

namespace tessiro {

HelpButton::HelpButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    setToolTip(qs(uiTexts::userGuide));
    setAccessibleName(qs(uiTexts::userGuide));
}

void HelpButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset keeps the one pixel outline inside the widget.
    QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Theme::line(), 1));
    p.setBrush(Theme::withAlpha(Theme::surface(), isDown() ? 1.0 : 0.85));
    p.drawEllipse(circle);
    // A box of 12 starting at 6 leaves 6 on each side of the 24 pixel button.
    paintGlyph(p, Glyph::question, QRectF(6, 6, 12, 12), Theme::text2());
}

} // namespace tessiro
