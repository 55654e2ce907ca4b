#pragma once

#include <QColor>
#include <QFont>

class QApplication;

namespace tessiro {

// The one look of every window: dark blue-grey with amber accents, whatever the desktop theme.
struct Theme {
    static QColor bg() { return {15, 22, 32}; }
    static QColor surface() { return {23, 33, 45}; }
    static QColor line() { return {36, 49, 64}; }
    static QColor lineSoft() { return {31, 43, 56}; }
    static QColor text() { return {228, 233, 239}; }
    static QColor text2() { return {196, 205, 215}; }
    static QColor muted() { return {157, 170, 184}; }
    static QColor faint() { return {127, 141, 156}; }
    static QColor accent() { return {227, 165, 74}; }
    static QColor onAccent() { return {26, 18, 6}; }

    // The desktop's semantic colours in their dark variants.
    static QColor secondary() { return muted(); } // captions and quieter labels
    static QColor green() { return {48, 209, 88}; }
    static QColor orange() { return {255, 159, 10}; }
    static QColor red() { return {255, 69, 58}; }
    static QColor grey() { return {142, 142, 147}; }

    static QColor withAlpha(QColor color, double opacity) {
        color.setAlphaF(float(opacity));
        return color;
    }

    // Text styles, in pixels.
    static QFont font(double pixels, QFont::Weight weight = QFont::Normal);
    static QFont monospace(double pixels, QFont::Weight weight = QFont::Normal);
    static QFont body() { return font(13); }
    static QFont headline() { return font(13, QFont::Bold); }
    static QFont subheadline(QFont::Weight weight = QFont::Normal) { return font(12, weight); }
    static QFont callout() { return font(12); }
    static QFont caption(QFont::Weight weight = QFont::Normal) { return font(11, weight); }
    static QFont caption2() { return font(10); }

    // Fusion style, the palette above and the few style-sheet rules the palette cannot say.
    static void apply(QApplication& app);
};

} // namespace tessiro
