#pragma once

#include "session/NsmClient.h"
#include "util/FileLocations.h"
#include "util/Signal.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessiro {

class TessiroManager;

// Tessiro under a session manager: on open it has the host made with the session's folder
// and JACK client name and starts it; on save it saves everything there; changes to what a
// save would keep are reported as dirty; the window's visibility is kept with the session.
// Main thread.
class NsmSession {
public:
    struct Hooks {
        // Makes the host with these files and this JACK client name; it lives as long as the
        // process (the session never switches).
        std::function<TessiroManager&(const FileLocations&, const std::string& clientName)>
            makeHost;
        // Shows or hides the window; null without a window.
        std::function<void(bool show)> showGui;
        // No session after all (refused or no answer): run as without one.
        std::function<void(const std::string& why)> runWithoutSession;
    };

    // The session's preference that remembers whether the window was shown.
    static constexpr const char* guiShownKey = "sessionGuiShown";

    NsmSession(SessionLink& link, MainLoop& loop, NsmClient::Options options, Hooks hooks);
    ~NsmSession();

    void announce() { client_.announce(); }
    NsmClient& client() { return client_; }
    // Null until a session is open.
    TessiroManager* host() const { return host_; }
    // The window was shown or hidden (by the manager or by the user).
    void guiShown(bool shown);

private:
    std::optional<std::string> open(const NsmOpen& session);
    std::optional<std::string> save();
    void followChanges();

    Hooks hooks_;
    NsmClient client_;
    TessiroManager* host_ = nullptr;
    bool guiShown_ = false;
    std::vector<Connection> watches_;
};

} // namespace tessiro
