#pragma once

#include <QColor>
#include <QString>

namespace tessiro {

// Style-sheet rules for the controls whose look the palette alone cannot give.
namespace controlStyles {

// A small bordered button (icon buttons, setup actions).
QString bordered();
// A borderless icon button.
QString borderless();
// A button-style toggle, filled with `on` while checked.
QString toggle(const QColor& on);
// A large filled button (start/stop).
QString prominent(const QColor& fill);
// One segment of a segmented picker; `position` is "first", "middle" or "last".
QString segment(const QString& position);

} // namespace controlStyles

} // namespace tessiro
