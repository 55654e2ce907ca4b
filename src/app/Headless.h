#pragma once

#include "app/CommandLine.h"

namespace tessiro {

// Tessiro without a window (--headless): the same host on a QCoreApplication, status lines
// on standard output, under a session manager when NSM_URL names one. Returns the exit status.
int runHeadless(CommandLine& command);

} // namespace tessiro
