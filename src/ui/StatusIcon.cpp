/*
 * Shows a slot's status as a 16 by 16 pixel widget. A change of the observed status runs follow(),
 * which sets the texts, the tooltip and the spinner timer and asks for a repaint; paintEvent()
 * then reads the kind from the same observable. The timer moves phase_ on while the slot is
 * loading, and hiding the widget stops it. The observable is held by reference, so it has to
 * outlive the icon.
 */
#include "ui/StatusIcon.h"

#include "ui/AccessibleValue.h"
#include "ui/Glyphs.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QPainter>

namespace tessiro {

namespace {
constexpr int spinnerSpokes = 8;

const Text& kindText(SlotStatus::Kind kind) {
    switch (kind) {
    case SlotStatus::Kind::empty:
        return uiTexts::statusEmpty;
    case SlotStatus::Kind::idle:
        return uiTexts::statusIdle;
    case SlotStatus::Kind::loading:
        return uiTexts::statusLoading;
    case SlotStatus::Kind::running:
        return uiTexts::statusRunning;
    case SlotStatus::Kind::failed:
        return uiTexts::statusFailed;
    }
    // Reached only when the value is none of the listed kinds.
    return uiTexts::statusEmpty;
}
} // namespace

StatusIcon::StatusIcon(const Observable<SlotStatus>& status, QWidget* parent)
    : QWidget(parent), status_(status) {
    setFixedSize(16, 16);
    spinner_.setInterval(90);
    QObject::connect(&spinner_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % spinnerSpokes;
        update();
    });
    observer_ = status_.observe([this](const SlotStatus&) { follow(); });
    // The first state is taken over here; later ones arrive through the observer.
    follow();
}

void StatusIcon::follow() {
    const SlotStatus& s = status_.get();
    // The role first: a screen reader may ask for the icon as soon as its texts change.
    setAccessibleValue(*this, QAccessible::Indicator, qs(kindText(s.kind)));
    setToolTip(s.kind == SlotStatus::Kind::failed ? QString::fromStdString(s.text) : QString());
    setAccessibleDescription(toolTip());
    bool loading = s.kind == SlotStatus::Kind::loading;
    // A hidden icon gets no timer. If loading began while it was hidden, showEvent() calls
    // follow() again and the spinner starts then.
    if (loading && isVisible()) {
        spinner_.start();
    } else if (!loading) {
        spinner_.stop();
    }
    update();
}

void StatusIcon::showEvent(QShowEvent*) {
    follow();
}

void StatusIcon::hideEvent(QHideEvent*) {
    spinner_.stop();
}

void StatusIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, 16, 16);
    switch (status_.get().kind) {
    case SlotStatus::Kind::empty:
    case SlotStatus::Kind::idle:
        break;
    case SlotStatus::Kind::loading: {
        // The small indeterminate indicator at 60 % of its size.
        p.translate(8, 8);
        p.scale(0.6, 0.6);
        for (int i = 0; i < spinnerSpokes; ++i) {
            // Steps since the spoke was at the head; adding the spoke count keeps it from going
            // negative. With phase_ 2, spoke 2 has age 0 and full opacity, spoke 1 has 0.89, and
            // spoke 3 has age 7 and 0.23.
            int age = (phase_ - i + spinnerSpokes) % spinnerSpokes;
            QColor c = Theme::withAlpha(Theme::text2(), 1.0 - age * 0.11);
            p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -4.5), QPointF(0, -8));
            p.rotate(360.0 / spinnerSpokes);
        }
        break;
    }
    case SlotStatus::Kind::running:
        paintGlyph(p, Glyph::checkmarkCircle, box, Theme::green());
        break;
    case SlotStatus::Kind::failed:
        paintGlyph(p, Glyph::warning, box, Theme::orange());
        break;
    }
}

} // namespace tessiro
