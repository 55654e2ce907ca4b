#pragma once

namespace tessiro {

class MainWindow;

// The menus of the program: the application menu (About, Quit) and Help (the user guide).
void installMenus(MainWindow& window);

} // namespace tessiro
