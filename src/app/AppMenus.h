#pragma once

namespace tessiro {

class MainWindow;
class OrloUpdateChecker;

// The menus of the program: the application menu (About, the update commands, the own-process
// and ready-setups preferences, Quit) and Help (the user guide).
void installMenus(MainWindow& window, OrloUpdateChecker& updates);

} // namespace tessiro
