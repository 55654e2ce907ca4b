#pragma once

#include <functional>

namespace tessiro {

// SIGTERM, SIGINT and SIGHUP (logout, Ctrl+C in the terminal) run `quit` on the main thread,
// so that they save everything as the Quit command does. Call once, after QApplication.
void quitOnTerminationSignals(std::function<void()> quit);

// The last step of quitting, once everything is saved: flushes the output and ends the process.
[[noreturn]] void exitNow(int status);

} // namespace tessiro
