/*
 * Stacks the header's glyph and texts in a column and floats two buttons over its top-right
 * corner. The buttons belong to no layout, so the resize handler places them by hand each time the
 * width changes.
 */
#include "ui/AppHeader.h"

#include "ui/BrandName.h"
#include "ui/ControlStyles.h"
#include "ui/HelpButton.h"
#include "ui/LevelGlyph.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessiro {

namespace {
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}
} // namespace

QFont eyebrowFont() {
    QFont f = Theme::monospace(10, QFont::Medium);
    // Absolute spacing adds a fixed number of pixels between letters, whatever the font size.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2.2);
    return f;
}

AppHeader::AppHeader(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 6);
    column->setSpacing(6);
    auto* glyph = new QVBoxLayout;
    glyph->setContentsMargins(0, 0, 0, 4);
    glyph->addWidget(LevelGlyph::standard(this));
    column->addLayout(glyph);
    column->addWidget(label(qs(uiTexts::eyebrow), eyebrowFont(), Theme::accent(), this));
    column->addWidget(new BrandName(title, 28, QFont::DemiBold, this));
    auto* sub = label(subtitle, Theme::callout(), Theme::text2(), this);
    sub->setWordWrap(true);
    // Room for two wrapped lines and 2 pixels to spare: a line spacing of 16 gives 34. A longer
    // subtitle cannot push the header taller.
    sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(sub);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    help_ = new HelpButton(this);
    help_->raise();
    panic_ = new QPushButton(qs(uiTexts::panic), this);
    panic_->setAccessibleName(qs(uiTexts::panic));
    panic_->setToolTip(qs(uiTexts::panicHelp));
    panic_->setStyleSheet(controlStyles::bordered());
    panic_->setFocusPolicy(Qt::TabFocus);
    // No layout sizes this button, and resizeEvent needs its real width.
    panic_->adjustSize();
    panic_->raise();
}

// Help goes first because panic is placed from its position. At a width of 600, a help button 24
// wide lands at 576 and a panic button 60 wide at 576 - 8 - 60 = 508.
void AppHeader::resizeEvent(QResizeEvent*) {
    help_->move(width() - help_->width(), 0);
    panic_->move(help_->x() - 8 - panic_->width(), 0);
}

} // namespace tessiro
