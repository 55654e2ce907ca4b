/*
 * Draws one setup place from a few stored flags and an optional name, and builds the tooltip and
 * accessible name from the same state. The owner calls show() first and showDamage() second, since
 * show() clears the damage mark and sets the plain tooltip again. Each call ends in update(), so
 * painting happens later from the fields.
 */
#include "ui/SetupButton.h"

#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QPainter>
#include <QPainterPath>

namespace tessiro {

SetupButton::SetupButton(int index, QWidget* parent) : QAbstractButton(parent), index_(index) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(10);
    setFocusPolicy(Qt::TabFocus);
    show(std::nullopt, false, false, false);
}

// This name hides QWidget::show(), so a SetupButton is made visible with setVisible(true).
void SetupButton::show(const std::optional<QString>& name, bool isActive, bool isSelected,
                       bool modified) {
    name_ = name;
    active_ = isActive;
    selected_ = isSelected;
    modified_ = modified;
    damaged_ = false;
    setToolTip(qs(name ? uiTexts::loadSetup : uiTexts::emptySetup));
    setAccessibleName(label());
    update();
}

void SetupButton::showDamage(const std::optional<QString>& why) {
    // A name wins over damage: only a place without one gets the mark and the reason as its
    // tooltip.
    damaged_ = why.has_value() && !name_;
    if (damaged_) setToolTip(*why + qs(uiTexts::damagedSetupHint));
    setAccessibleName(label());
    update();
}

namespace {
QString placeName(const std::optional<QString>& name, bool damaged) {
    if (name) return *name;
    return damaged ? QStringLiteral("⚠ ") + qs(uiTexts::damagedSetupName) : QStringLiteral("—");
}
} // namespace

QString SetupButton::label() const {
    QString name = placeName(name_, damaged_);
    if (modified_) name += QStringLiteral(" •");
    return QString::number(index_ + 1) + QStringLiteral(" ") + name;
}

QSize SetupButton::sizeHint() const {
    return {120, 26};
}

void SetupButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring's pen is 2 wide and centred on the box edge, so 1 pixel of it lies outside; this
    // inset keeps it from being cut off.
    QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);

    const QColor fill = active_ ? Theme::accent() : QColor(31, 43, 56);
    p.setPen(active_ ? Qt::NoPen : QPen(Theme::line(), 1));
    // Pressed comes before hovered, because the mouse is usually over a button that is held down.
    p.setBrush(isDown() ? fill.darker(115) : underMouse() ? fill.lighter(112) : fill);
    p.drawRoundedRect(box, 6, 6);

    const double opacity = name_ ? 1.0 : 0.5;
    const QColor ink = active_ ? Theme::onAccent() : Theme::text();
    QRectF textBox = box.adjusted(10, 0, -10, 0);

    QFont numberFont = Theme::caption(QFont::Bold);
    p.setFont(numberFont);
    // The number is fainter than the name: 0.7 for a filled place, 0.7 × 0.5 = 0.35 for an empty
    // one.
    p.setPen(Theme::withAlpha(ink, 0.7 * opacity));
    QString number = QString::number(index_ + 1);
    double numberWidth = QFontMetricsF(numberFont).horizontalAdvance(number);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, number);

    QFont nameFont = Theme::body();
    p.setFont(nameFont);
    p.setPen(damaged_ ? Theme::orange() : Theme::withAlpha(ink, opacity));
    QString name = placeName(name_, damaged_);
    if (modified_) name += QStringLiteral(" •");
    // The name starts 6 pixels after the measured number, so "10" pushes it further right than "1"
    // and leaves less room before eliding.
    QRectF nameBox = textBox.adjusted(numberWidth + 6, 0, 0, 0);
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, nameBox.width()));

    if (showsRing()) {
        p.setPen(QPen(Theme::accent(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 6, 6);
    }
}

} // namespace tessiro
