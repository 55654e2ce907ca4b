/*
 * Lays out help rows as key caps on the left and a describing text on the right. For each
 * HelpKeyRow the constructor splits the keys into tokens, turning separators into faint labels and
 * the others into KeyCap widgets, and passes the action through md() into a wrapping label.
 * Everything is built once and parented to the table, so later changes to the rows passed in do
 * not show.
 */
#include "ui/KeyTable.h"

#include "ui/InlineMarkdown.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessiro {

namespace {

QFont capFont() {
    return Theme::monospace(11, QFont::Medium);
}

// A row with its 1-point line along the bottom edge.
class KeyRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), Theme::lineSoft());
    }
};

QLabel* colouredLabel(const QString& text, const QFont& font, const QColor& colour,
                      QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

} // namespace

KeyCap::KeyCap(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
    // Set on the widget so that sizeHint() measures with the same font that paintEvent() draws
    // with.
    setFont(capFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

// Leaves 5 points on either side of the text but never goes below 18 wide: a 6-wide letter would
// give 16 and gets 18, a 20-wide word gets 30.
QSize KeyCap::sizeHint() const {
    QFontMetrics m(font());
    return {std::max(18, m.horizontalAdvance(label_) + 10), m.height() + 4};
}

void KeyCap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1-wide pen is centred on its path, so the half-point inset keeps the whole outline inside
    // the widget.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Theme::line(), 1));
    p.setBrush(Theme::surface());
    p.drawRoundedRect(box, 4, 4);
    p.setPen(Theme::text());
    p.drawText(rect(), Qt::AlignCenter, label_);
}

KeyTable::KeyTable(const std::vector<HelpKeyRow>& rows, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const HelpKeyRow& row : rows) {
        auto* line = new KeyRow(this);
        auto* layout = new QHBoxLayout(line);
        // The bottom margin also keeps the content clear of the line that KeyRow paints along its
        // lowest point.
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(12);

        auto* keys = new QWidget(line);
        // One fixed width for all rows makes the action texts start at the same place, 270 + 12 =
        // 282 from the left.
        keys->setFixedWidth(keysWidth);
        auto* tokens = new QHBoxLayout(keys);
        tokens->setContentsMargins(0, 0, 0, 0);
        tokens->setSpacing(4);
        for (const KeyToken& token : keyTokens(row.keys)) {
            if (token.separator) {
                tokens->addWidget(colouredLabel(qs(token.text), capFont(), Theme::faint(), keys));
            } else {
                tokens->addWidget(new KeyCap(qs(token.text), keys));
            }
        }
        tokens->addStretch(1);
        layout->addWidget(keys, 0, Qt::AlignVCenter);

        auto* action = colouredLabel(md(row.action), Theme::body(), Theme::text2(), line);
        // md() returns escaped markup, so the format is stated rather than left to the label's
        // guess, which could show the escapes as typed.
        action->setTextFormat(Qt::RichText);
        action->setWordWrap(true);
        layout->addWidget(action, 1, Qt::AlignVCenter);
        column->addWidget(line);
    }
}

} // namespace tessiro
