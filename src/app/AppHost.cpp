/*
 * Builds the process's one host on first demand, together with the preferences, JACK audio and
 * MIDI it runs on. make() chooses the preferences store, creates the services, points the plug-in
 * host at the state folder and only then constructs the host from a Platform that gathers them.
 * takeHost() hands ownership to the caller while the services stay here, so this object must
 * outlive a host it gave away.
 */
#include "app/AppHost.h"

#include "platform/MainLoop.h"
#include "platform/Platform.h"

namespace tessiro {

AppHost::Services::Services(MainLoop& loop, Preferences& userPreferences,
                            const std::string& clientName)
    : preferences(userPreferences), jack(loop, clientName), audio(jack), midi(jack) {}

AppHost::AppHost(MainLoop& loop, Clock& clock, Lv2PluginHost& plugins, Dialogs& dialogs,
                 Desktop& desktop, std::function<void(int status)> exitProcess,
                 std::optional<int> setup)
    : loop_(loop), clock_(clock), plugins_(plugins), dialogs_(dialogs), desktop_(desktop),
      exitProcess_(std::move(exitProcess)), setup_(setup) {}

AppHost::~AppHost() {
    // Ends a host still owned here while the other members are intact; after takeHost() the
    // pointer is empty and nothing happens.
    owned_.reset();
}

Preferences& AppHost::userPreferences() {
    if (!userPreferences_) {
        userPreferences_ =
            std::make_unique<JsonPreferences>(FileLocations::xdg().preferencesFile, &loop_);
    }
    return *userPreferences_;
}

TessiroManager& AppHost::make(const FileLocations& files, const std::string& clientName) {
    if (host_) return *host_;
    Preferences* preferences = nullptr;
    if (files.preferencesFile == FileLocations::xdg().preferencesFile) {
        preferences = &userPreferences();
    } else {
        sessionPreferences_ = std::make_unique<JsonPreferences>(files.preferencesFile, &loop_);
        preferences = sessionPreferences_.get();
    }
    services_ = std::make_unique<Services>(loop_, *preferences, clientName);
    plugins_.setFilesFolder((files.stateFolder / "lv2-files").string());
    plugins_.setDataFolder(files.stateFolder);
    Platform platform{loop_,
                      clock_,
                      services_->preferences,
                      services_->audio,
                      services_->midi,
                      plugins_,
                      dialogs_,
                      desktop_,
                      files.stateFolder,
                      exitProcess_,
                      &process_,
                      files.recordingsFolder};
    platform.editorWindows = editorWindows;
    owned_ = std::make_unique<TessiroManager>(platform);
    // This plain pointer stays valid when takeHost() moves owned_ away, and it is what makes later
    // calls return early.
    host_ = owned_.get();
    // Once whoever made the host has started it and follows its changes; a missing setup
    // says so in the status line.
    if (setup_) {
        // Places count from 1 and the host from 0, so --setup 3 becomes index 2.
        loop_.post([this, index = *setup_ - 1] {
            if (host_->setupNames.get()[size_t(index)]) {
                host_->clickSetup(index);
            } else {
                host_->loadSetup(index);
            }
        });
    }
    return *host_;
}

std::unique_ptr<TessiroManager> AppHost::takeHost() {
    if (!host_) make(FileLocations::xdg(), "Tessiro");
    // A second call returns null: host_ is still set, so nothing new is made, and owned_ is
    // already empty.
    return std::move(owned_);
}

} // namespace tessiro
