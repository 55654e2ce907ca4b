// tessiro-bridge: one LV2 instrument in a process of its own, started by Tessiro, so that a
// plug-in that crashes or hangs costs its own slot and not the whole show.
#include "backends/bridge/BridgeProtocol.h"
#include "backends/bridge/BridgeServer.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>

int main() {
    // Started by hand there is no Tessiro on the other end.
    if (fcntl(tessiro::bridge::controlFd, F_GETFD) < 0) {
        std::fputs("tessiro-bridge is started by Tessiro\n", stderr);
        return 2;
    }
    // A Tessiro that quits closes the socket; ending the write side must not kill us midway.
    std::signal(SIGPIPE, SIG_IGN);
    return tessiro::bridge::runBridgeServer(tessiro::bridge::controlFd);
}
