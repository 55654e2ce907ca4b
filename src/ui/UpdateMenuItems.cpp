/*
 * Adds the update actions to a menu as long as updates are available. The object is a child of the
 * menu, and its handlers hold the checker by reference, so the checker must outlive the menu.
 */
#include "ui/UpdateMenuItems.h"

#include "ui/QtStrings.h"
#include "ui/ToggleBinding.h"
#include "updates/OrloUpdateChecker.h"
#include "updates/UpdateTexts.h"

#include <QAction>
#include <QMenu>

namespace tessiro {

UpdateMenuItems::UpdateMenuItems(QMenu& menu, OrloUpdateChecker& checker) : QObject(&menu) {
    if (!checker.isAvailable()) return;
    checkNow_ = menu.addAction(qs(updateTexts::checkForUpdates));
    // On macOS this role moves the action into the application menu.
    checkNow_->setMenuRole(QAction::ApplicationSpecificRole);
    connect(checkNow_, &QAction::triggered, this, [&checker] { checker.check(true); });

    automatic_ = menu.addAction(qs(updateTexts::checkAutomatically));
    automatic_->setCheckable(true);
    observer_ = bindToggle(*automatic_, checker.settings.automatic,
                           [&checker](bool on) { checker.settings.setAutomatic(on); });
}

} // namespace tessiro
