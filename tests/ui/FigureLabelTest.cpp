/*
 * Compares FigureLabel with a plain QLabel by their pixels: both get the same font, text,
 * alignment, size and colours through one helper, are grabbed as images, and the images must be
 * equal. The cases vary what could make the two differ, and a last pair is compared while
 * disabled.
 */
#include "ui/FigureLabel.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

using namespace tessiro;

namespace {

// The label as it shows on the window's background.
QImage look(QLabel& label, const QFont& font, const QString& text, Qt::Alignment alignment,
            QSize size, const QColor& colour) {
    // Setting a role without naming a colour group sets it for all groups, so the disabled pair
    // gets these same two colours.
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Theme::bg());
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    label.setFont(font);
    label.setAlignment(alignment);
    label.setFixedSize(size);
    label.setText(text);
    return label.grab().toImage();
}

TEST(FigureLabel, looksAsAPlainLabelShowingTheSameText) {
    struct Case {
        QFont font;
        const char* text;
        Qt::Alignment alignment;
        QSize size;
    };
    const Qt::Alignment left = Qt::AlignLeft;
    for (const Case& c : {
             // The sizes include one too small for its text (40 by 9), so clipping is compared as
             // well, and "<b>rich</b>" is a text QLabel by default takes for markup.
             Case{Theme::caption(), "3%", left | Qt::AlignVCenter, {40, 16}},
             Case{Theme::caption(), "1.2 GB", left | Qt::AlignVCenter, {52, 19}},
             Case{Theme::caption(), "0", left | Qt::AlignTop, {30, 21}},
             Case{Theme::caption(), "88%", left | Qt::AlignBottom, {30, 21}},
             Case{Theme::monospace(11), "bar 3 · beat 2", left | Qt::AlignVCenter, {120, 18}},
             Case{Theme::monospace(11), "bar 12 · beat 4", left | Qt::AlignVCenter, {40, 9}},
             Case{Theme::caption(), "<b>rich</b>", left | Qt::AlignVCenter, {60, 16}},
             Case{Theme::caption(), "right", Qt::AlignRight | Qt::AlignVCenter, {60, 16}},
         }) {
        QLabel plain;
        FigureLabel figure;
        // A translucent colour makes the blending of the text with the background part of the
        // comparison.
        const QColor colour = Theme::withAlpha(Theme::secondary(), 0.8);
        // Taken after another text too: a figure lays each new text out afresh.
        look(figure, c.font, QStringLiteral("-"), c.alignment, c.size, colour);
        EXPECT_EQ(look(figure, c.font, QString::fromUtf8(c.text), c.alignment, c.size, colour),
                  look(plain, c.font, QString::fromUtf8(c.text), c.alignment, c.size, colour))
            << c.text;
    }
    FigureLabel figure;
    QLabel plain;
    figure.setEnabled(false);
    plain.setEnabled(false);
    EXPECT_EQ(look(figure, Theme::caption(), "4%", Qt::AlignVCenter, {40, 16}, Theme::orange()),
              look(plain, Theme::caption(), "4%", Qt::AlignVCenter, {40, 16}, Theme::orange()))
        << "disabled";
}

} // namespace
