#pragma once

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

namespace tessiro {

// Every icon of the program, drawn by us so that none is missing on a bare machine.
enum class Glyph {
    play,            // play.fill
    stop,            // stop.fill
    refresh,         // arrow.clockwise
    speaker,         // speaker.fill
    keyboard,        // keyboard
    sliders,         // slider.horizontal.3
    xmark,           // xmark
    checkmarkCircle, // checkmark.circle.fill
    warning,         // exclamationmark.triangle.fill
    question,        // questionmark
    recordCircle,    // record.circle
    stopCircle,      // stop.circle.fill
    ellipsisCircle,  // ellipsis.circle
};

// Draws the glyph centred in the largest square that fits the box.
void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);

// An icon that draws the glyph at any size; disabled, it takes `disabled` (by default the
// faint colour at 55 %).
QIcon glyphIcon(Glyph glyph, const QColor& color, const QColor& disabled = QColor());

// The application icon: the level glyph on a dark rounded square.
QIcon applicationIcon();

} // namespace tessiro
