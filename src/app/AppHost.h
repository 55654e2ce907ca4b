#pragma once

#include "backends/jack/JackAudioSystem.h"
#include "backends/jack/JackBackend.h"
#include "backends/jack/JackMidiSystem.h"
#include "backends/lv2/Lv2PluginHost.h"
#include "backends/posix/JsonPreferences.h"
#include "backends/posix/PosixProcessInfo.h"
#include "host/TessiroManager.h"
#include "util/FileLocations.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tessiro {

class Clock;
class Desktop;
class Dialogs;
class MainLoop;
class Preferences;

// The one host of the process and the services that depend on where its files live and what
// its JACK client is called (plug-ins' state files follow the host's files): made once, when that
// is known (at once, or after a session manager's open). Nothing here is made before make() is
// called.
class AppHost {
public:
    // `setup` (a place 1-10, from --setup) is recalled right after the host is made.
    AppHost(MainLoop& loop, Clock& clock, Lv2PluginHost& plugins, Dialogs& dialogs,
            Desktop& desktop, std::function<void(int status)> exitProcess,
            std::optional<int> setup = {});
    ~AppHost();

    // Makes the services and the host (the first call only; later calls return the same host).
    TessiroManager& make(const FileLocations& files, const std::string& clientName);
    // For a window that owns the host it shows: the host, made with the XDG files and the
    // usual client name when there is none yet.
    std::unique_ptr<TessiroManager> takeHost();
    // The user's own preferences in the XDG folder, for what belongs to the program rather
    // than to a session (the update check): the host's very store when it runs on the XDG
    // files, never a second one on the same file.
    Preferences& userPreferences();
    // Makes the plug-in windows of a host made after this is set; none without a window.
    EditorWindows* editorWindows = nullptr;
    // The host wherever it lives; null before make().
    TessiroManager* host() const { return host_; }

private:
    struct Services {
        Services(MainLoop& loop, Preferences& userPreferences, const std::string& clientName);
        Preferences& preferences;
        JackBackend jack;
        JackAudioSystem audio;
        JackMidiSystem midi;
    };

    MainLoop& loop_;
    Clock& clock_;
    Lv2PluginHost& plugins_;
    Dialogs& dialogs_;
    Desktop& desktop_;
    std::function<void(int)> exitProcess_;
    std::optional<int> setup_;
    PosixProcessInfo process_;
    std::unique_ptr<JsonPreferences> userPreferences_;
    std::unique_ptr<JsonPreferences> sessionPreferences_;
    std::unique_ptr<Services> services_;
    // Owned here until a window takes it; destroyed before the services it runs on.
    std::unique_ptr<TessiroManager> owned_;
    TessiroManager* host_ = nullptr;
};

} // namespace tessiro
