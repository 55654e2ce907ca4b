/*
 * Lets the user type a tempo and reports it through onCommit. The ways to finish editing meet in
 * focusOutEvent(): Enter, Esc and a click elsewhere merely clear the focus, and endEditing() then
 * commits or discards. While the field has the focus, it filters the events of the whole
 * application to notice clicks outside it. tempo_ holds the last value given by setTempo(), the
 * one to fall back on.
 */
#include "ui/TempoField.h"

#include "transport/TransportClock.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <charconv>
#include <string>

namespace tessiro {

TempoField::TempoField(QWidget* parent) : QLineEdit(parent) {
    setFixedSize(46, 22);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(Theme::monospace(13));
    setAccessibleName(QStringLiteral("Tempo"));
    setFocusPolicy(Qt::ClickFocus);
    setStyleSheet(
        QStringLiteral("QLineEdit { color: %1; background-color: %2; border: 1px solid %3;"
                       " border-radius: 5px; padding: 0 4px; }"
                       "QLineEdit:focus { border-color: %4; }"
                       "QLineEdit:disabled { color: %5; }")
            .arg(Theme::text().name(), Theme::surface().name(), Theme::line().name(),
                 Theme::accent().name(),
                 Theme::withAlpha(Theme::faint(), 0.55).name(QColor::HexArgb)));
    setText(QString::number(tempo_));
}

TempoField::~TempoField() {
    // The application must not keep a filter that points to a destroyed field.
    watchClicks(false);
}

void TempoField::setTempo(int tempo) {
    tempo_ = tempo;
    // During editing only tempo_ changes, so Esc brings back the newest tempo and not the one from
    // when typing began.
    if (!hasFocus()) setText(QString::number(tempo));
}

std::optional<int> TempoField::parse(const QString& text) {
    std::string digits = text.trimmed().toStdString();
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        // Just one sign is removed, so "+120" parses as 120 while "+-120" fails the digit check
        // below.
        digits.erase(0, 1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return {};
    long long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Too many digits for a number is still a number: far out of range.
    if (error == std::errc::result_out_of_range) value = TransportClock::maximumTempo + 1;
    return TransportClock::clampTempo(negative ? -value : value);
}

void TempoField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        clearFocus(); // ends editing, which commits
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Has to be set before clearFocus(), because the focus-out handler runs inside that call
        // and would commit.
        cancelled_ = true;
        setText(QString::number(tempo_));
        clearFocus();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TempoField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    cancelled_ = false;
    watchClicks(true);
}

void TempoField::focusOutEvent(QFocusEvent* event) {
    watchClicks(false);
    endEditing();
    QLineEdit::focusOutEvent(event);
}

void TempoField::endEditing() {
    // Reads and resets the flag in one step, so one Esc cancels one edit only.
    if (std::exchange(cancelled_, false)) return;
    std::optional<int> value = parse(text());
    // The text is rewritten in either case: "+0120" becomes "120", and a text such as "12.5" gives
    // way to the last tempo without a commit.
    setText(QString::number(value ? *value : tempo_));
    if (value && onCommit) onCommit(*value);
}

void TempoField::watchClicks(bool on) {
    // Keeps installing and removing in pairs, however often the focus handlers or the destructor
    // ask.
    if (on == watching_) return;
    watching_ = on;
    if (on) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool TempoField::eventFilter(QObject* watched, QEvent* event) {
    // A press anywhere but in the field ends editing; the press itself goes on unchanged.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* press = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        bool inField = widget == this || isAncestorOf(widget);
        if (press->button() == Qt::LeftButton && !inField && hasFocus()) clearFocus();
    }
    return QLineEdit::eventFilter(watched, event);
}

} // namespace tessiro
