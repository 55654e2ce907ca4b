/*
 * Builds Qt style-sheet strings from the theme's colours, each function returning a complete set
 * of rules for a button. The order of rules matters: where selectors are equally specific, the
 * later one wins, so the states that should prevail come last.
 */
#include "ui/ControlStyles.h"

#include "ui/Theme.h"

namespace tessiro::controlStyles {

namespace {
// QColor::name() gives "#rrggbb" and drops the alpha, so translucent colours have to be written
// this way.
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}
const QColor buttonFill(31, 43, 56);
} // namespace

// A pressed button is hovered as well, so the pressed rule has to follow the hover rule to show.
// The lighter(125) call multiplies the colour's HSV value by 1.25, which takes the fill's
// strongest channel from 56 to 70.
QString bordered() {
    return QStringLiteral("QPushButton, QToolButton { color: %1; background-color: %2;"
                          " border: 1px solid %3; border-radius: 5px; padding: 2px 8px; }"
                          "QToolButton { padding: 2px; }"
                          "QPushButton:hover, QToolButton:hover { background-color: %4; }"
                          "QPushButton:pressed, QToolButton:pressed { background-color: %3; }"
                          "QPushButton:disabled, QToolButton:disabled { color: %5;"
                          " background-color: %6; }")
        .arg(Theme::text().name(), buttonFill.name(), Theme::line().name(),
             buttonFill.lighter(125).name(), rgba(Theme::withAlpha(Theme::faint(), 0.55)),
             rgba(Theme::withAlpha(buttonFill, 0.5)));
}

QString borderless() {
    return QStringLiteral("QToolButton { background: transparent; border: none; padding: 0; }"
                          "QToolButton:pressed { background-color: %1; border-radius: 4px; }")
        .arg(Theme::line().name());
}

// Appended to the bordered rules, so its padding replaces theirs and a checked button keeps the
// `on` fill under the pointer. The checked and disabled rule names two states, which makes it more
// specific than either alone.
QString toggle(const QColor& on) {
    return bordered() +
           QStringLiteral("QPushButton { padding: 1px 0; }"
                          "QPushButton:checked { color: %1; background-color: %2;"
                          " border-color: %2; }"
                          "QPushButton:checked:disabled { background-color: %3; }")
               .arg(Theme::onAccent().name(), on.name(), rgba(Theme::withAlpha(on, 0.45)));
}

QString prominent(const QColor& fill) {
    return QStringLiteral("QPushButton { color: white; background-color: %1; border: none;"
                          " border-radius: 6px; padding: 4px 10px; font-weight: 600; }"
                          "QPushButton:hover { background-color: %2; }"
                          "QPushButton:pressed { background-color: %3; }")
        .arg(fill.name(), fill.lighter(112).name(), fill.darker(115).name());
}

QString segment(const QString& position) {
    QString radius = position == "first"  ? QStringLiteral("border-top-left-radius: 5px;"
                                                            " border-bottom-left-radius: 5px;")
                     : position == "last" ? QStringLiteral("border-top-right-radius: 5px;"
                                                           " border-bottom-right-radius: 5px;")
                                          : QString();
    // Segments after the first drop their left border, so two neighbours share a single line
    // instead of showing two side by side.
    QString leftBorder = position == "first" ? QString() : QStringLiteral("border-left: none;");
    // The corner radii in %4 must come after "border-radius: 0", which would otherwise reset them.
    // A position other than "first" or "last" leaves %4 empty and the corners square.
    return QStringLiteral("QPushButton { color: %1; background-color: %2; border: 1px solid %3;"
                          " border-radius: 0; %4 %5 padding: 2px 0; }"
                          "QPushButton:hover { background-color: %6; }"
                          "QPushButton:checked { color: %7; background-color: %8; }")
        .arg(Theme::text().name(), buttonFill.name(), Theme::line().name(), radius, leftBorder,
             buttonFill.lighter(125).name(), Theme::onAccent().name(), Theme::accent().name());
}

} // namespace tessiro::controlStyles
