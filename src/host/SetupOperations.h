#pragma once

#include "host/InstrumentSlot.h"
#include "util/Signal.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tessiro {

class EngineLifecycle;
class MidiEndpoints;
class PluginLoading;
class ReadySetups;
struct Platform;

// Owns the ten setup places: their names, the selected and the active one (kept under
// "activeSetup"), the modified mark; applying, saving, renaming and deleting setups. Main
// thread.
class SetupOperations {
public:
    SetupOperations(const Platform& platform, const Slots& slots, EngineLifecycle& lifecycle,
                    PluginLoading& loading, MidiEndpoints& midi,
                    std::function<void(const std::string&)> report,
                    std::function<void()> saveConfig);

    Observable<std::array<std::optional<std::string>, 10>> setupNames;
    // Why a place's file cannot be used (shown on its button); absent for a readable or empty one.
    Observable<std::array<std::optional<std::string>, 10>> setupDamage;
    Observable<int> selectedSetup{0};
    Observable<std::optional<int>> activeSetup;
    Observable<bool> setupModified{false};
    // A place's file was written or removed (a rename keeps every sound in it).
    Signal<int> placeChanged;
    // Recalls swap in the instances these keep ready.
    void setReadySetups(ReadySetups* ready) { ready_ = ready; }

    // The names from the setup folder, and the active setup remembered from the last run.
    void loadSetupNames();
    void clickSetup(int index);
    void loadSetup(int index);
    void saveSelectedSetup();
    void renameSelectedSetup();
    void clearSelectedSetup();
    void markSetupModified();
    // The modal name prompt: trimmed text, the default when left blank, absent when cancelled.
    std::optional<std::string> askName(const std::string& title, const std::string& info,
                                       const std::string& defaultName, const std::string& button);

private:
    const std::filesystem::path& stateFolder() const;
    void readSetupPlaces();

    const Platform& platform_;
    const Slots& slots_;
    EngineLifecycle& lifecycle_;
    PluginLoading& loading_;
    MidiEndpoints& midi_;
    std::function<void(const std::string&)> report_;
    std::function<void()> saveConfig_;
    ReadySetups* ready_ = nullptr;
    bool applyingSetup = false; // suppresses the modified mark
};

} // namespace tessiro
