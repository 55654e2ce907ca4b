#pragma once

namespace tessiro {

class MainWindow;
class OrloUpdateChecker;

// The menus of the program: the application menu (About, the update commands, Quit) and Help
// (the user guide).
void installMenus(MainWindow& window, OrloUpdateChecker& updates);

} // namespace tessiro
