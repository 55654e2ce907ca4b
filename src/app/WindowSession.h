#pragma once

#include "app/SessionStart.h"

#include <memory>

namespace tessiro {

class AppHost;
class MainLoop;
class MainWindow;

// The main window under the session manager that NSM_URL names: hidden until the session
// shows it, hidden (not quit) when closed, its visibility reported. Null without NSM_URL or
// when it cannot be used; then the caller shows the window as usual. Should the manager
// refuse or not answer, the window is shown then.
std::unique_ptr<AppSession> joinSessionWithWindow(MainWindow& window, AppHost& appHost,
                                                  MainLoop& loop, const char* argv0);

} // namespace tessiro
