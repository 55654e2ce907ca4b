#pragma once

#include <functional>

namespace tessiro {

// From now on SIGTERM, SIGINT and SIGHUP (logout, Ctrl+C in the terminal) no longer end the
// process at once: they wait for quitOnTerminationSignals(). Call first thing in main(), so that
// one arriving during start-up still ends Tessiro cleanly.
void catchTerminationSignals();

// Those signals, also one caught before, run `quit` on the main thread once its loop runs, so
// that they save everything as the Quit command does. Call once, after QApplication.
void quitOnTerminationSignals(std::function<void()> quit);

// The last step of quitting, once everything is saved: flushes the output and ends the process.
[[noreturn]] void exitNow(int status);

} // namespace tessiro
