#pragma once

namespace tessiro {

class MainWindow;

// Tells the window's host whether the window shows (shown and not minimised), so what only the
// window shows is kept up to date only then. Told once each show, hide or change of state is
// handled, so a host the window makes on its first show hears of that show too.
void followWindowVisibility(MainWindow& window);

} // namespace tessiro
