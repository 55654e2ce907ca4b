#pragma once

#include "util/Signal.h"

#include <QObject>

class QAction;
class QMenu;

namespace tessiro {

class OrloUpdateChecker;

// "Check for Updates…" and the "Check Automatically" toggle, added to a menu; nothing at all
// when the checker is unavailable (a sandbox, or no feed server in this build).
class UpdateMenuItems : public QObject {
public:
    UpdateMenuItems(QMenu& menu, OrloUpdateChecker& checker);

    // Null when unavailable.
    QAction* checkNow() const { return checkNow_; }
    QAction* automatic() const { return automatic_; }

private:
    QAction* checkNow_ = nullptr;
    QAction* automatic_ = nullptr;
    Connection observer_;
};

} // namespace tessiro
