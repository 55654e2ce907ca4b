#pragma once

#include "util/Lang.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace tessiro::test {

// Opens the widget's context menu as the menu key does and picks the entry named `text` (or,
// with `pick` false, only looks for it and closes the menu); false when the menu has no such
// entry.
inline bool chooseInContextMenu(QWidget& widget, const Text& text, bool pick = true) {
    bool found = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) {
            if (action->text() == QString::fromUtf8(text.str().c_str())) {
                menu->setActiveAction(action);
                found = true;
            }
        }
        QTest::keyClick(menu, found && pick ? Qt::Key_Return : Qt::Key_Escape);
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4),
                            widget.mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(&widget, &event);
    QApplication::processEvents();
    QApplication::processEvents();
    return found;
}

// The mark a learnable control shows while it learns or is mapped.
inline QWidget* learnMark(QWidget& widget) {
    return widget.findChild<QWidget*>(QStringLiteral("midiLearnMark"));
}

} // namespace tessiro::test
