#pragma once

namespace tessiro::bridge {

// The tessiro-bridge process: hosts one LV2 instrument for the Tessiro that started it, over
// the socket `control` and the shared block it sends. Returns the process's exit status once
// Tessiro says quit or goes away.
int runBridgeServer(int control);

} // namespace tessiro::bridge
