#pragma once

#include <QAccessible>
#include <QString>

#include <optional>

class QWidget;

namespace tessiro {

// Gives a plain painted widget (a meter, a status icon, a lamp) a role and a value that screen
// readers read: a text, and for meters a number in [minimum, maximum] as well. Call it before
// the widget is first asked for (the role is read once); later calls change the value and tell
// listening screen readers.
void setAccessibleValue(QWidget& widget, QAccessible::Role role, const QString& text,
                        std::optional<double> number = std::nullopt, double minimum = 0,
                        double maximum = 0);

} // namespace tessiro
