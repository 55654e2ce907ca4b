#pragma once

#include "host/Catalogue.h"
#include "host/CrashRecovery.h"
#include "host/DeviceInfo.h"
#include "host/DeviceLists.h"
#include "host/EngineLifecycle.h"
#include "host/ExtLoading.h"
#include "host/InstrumentSlot.h"
#include "host/KeyZoneLearning.h"
#include "host/MeterState.h"
#include "host/MidiEndpoints.h"
#include "host/MidiLearn.h"
#include "host/Panic.h"
#include "host/PluginInfo.h"
#include "host/PluginLoading.h"
#include "host/PluginWindows.h"
#include "host/ProgramChangeSetups.h"
#include "host/ReadySetups.h"
#include "host/SetupOperations.h"
#include "host/StateAutosave.h"
#include "load/LoadMonitor.h"
#include "midi/ComputerKeyboard.h"
#include "midi/MIDISourceInfo.h"
#include "platform/Platform.h"
#include "transport/TransportClock.h"
#include "util/Lifetime.h"
#include "util/Signal.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

class AudioEngine;
class SessionRecorder;

// The one central host object. It owns the eight slots, their configurations (kept under
// "slots"), the computer keyboard's preferences and the companions created with it (the
// session recorder, the load monitor), and composes the owners of everything else: the
// catalogue, the device lists, the MIDI endpoints, the engine lifecycle, plug-in and EXT IN
// loading, crash recovery, the setups and the plug-in windows. The observables views use are the
// owners' own, named here; the operations pass on to the owner that holds them. Main thread.
class TessiroManager {
public:
    explicit TessiroManager(Platform platform);
    ~TessiroManager();
    TessiroManager(const TessiroManager&) = delete;
    TessiroManager& operator=(const TessiroManager&) = delete;

private:
    // Declared before the observables below, which are the owners' own.
    Platform platform_;
    Lifetime life_;
    Slots slots_;
    LoadMonitor load_{platform_.mainLoop, platform_.clock, platform_.audio, platform_.process};
    TransportClock transport_{platform_.preferences, platform_.mainLoop};
    std::unique_ptr<SessionRecorder> recorder_; // outlives the engine that feeds it
    Catalogue catalogue_;
    DeviceLists devices_;
    MidiEndpoints midi_;
    EngineLifecycle lifecycle_;
    ExtLoading extLoading_;
    CrashRecovery crashRecovery_;
    PluginLoading loading_;
    SetupOperations setups_;
    ReadySetups ready_{platform_, slots_, catalogue_, lifecycle_, loading_, setups_};
    ProgramChangeSetups programSetups_{platform_.preferences, midi_.router()};
    KeyZoneLearning zoneLearning_{midi_.router()};
    ComputerKeyboard keyboard_;
    StateAutosave autosave_;
    Panic panic_{platform_.clock, slots_, midi_, lifecycle_, keyboard_};
    MidiLearn learn_{platform_.preferences,
                     platform_.mainLoop,
                     midi_.router(),
                     slots_,
                     lifecycle_,
                     setups_,
                     panic_};
    std::vector<Connection> wiring_;
    Connection keyboardEnabledSaver_;
    Connection keyboardChannelSaver_;
    // Last, so the views go before the instances they show.
    PluginWindows windows_{platform_.editorWindows, [this] { setups_.markSetupModified(); },
                           &platform_.preferences};

public:
    // --- Observable state -----------------------------------------------------------------
    // The host status line; every owner reports here.
    Observable<std::string> statusMessage;
    // Held by the owners:
    Observable<std::vector<PluginInfo>>& plugins = catalogue_.plugins;
    Observable<std::vector<OutputDeviceInfo>>& outputDevices = devices_.outputDevices;
    Observable<std::vector<MIDISourceInfo>>& midiSources = midi_.midiSources;
    Observable<std::vector<MIDISourceInfo>>& midiDestinations = midi_.midiDestinations;
    Observable<std::vector<InputDeviceInfo>>& inputDevices = devices_.inputDevices;
    Observable<bool>& isRunning = lifecycle_.isRunning;
    Observable<std::uint32_t>& selectedOutputID = devices_.selectedOutputID;
    Observable<int>& bufferSize = lifecycle_.bufferSize;
    Observable<std::int32_t>& selectedMIDISourceID = midi_.selectedMIDISourceID;
    Observable<float>& masterVolume = lifecycle_.masterVolume;
    Observable<std::array<std::optional<std::string>, 10>>& setupNames = setups_.setupNames;
    Observable<std::array<std::optional<std::string>, 10>>& setupDamage = setups_.setupDamage;
    Observable<int>& selectedSetup = setups_.selectedSetup;
    Observable<std::optional<int>>& activeSetup = setups_.activeSetup;
    Observable<bool>& setupModified = setups_.setupModified;
    // Told when something a view computes (latencyText) may have changed.
    Signal<>& changed = lifecycle_.changed;
    MeterState& activity = midi_.activity; // header dot

    // Exactly eight, index = slot id, never replaced.
    const Slots& slots() const { return slots_; }
    InstrumentSlot& slot(int id) { return *slots_.at(size_t(id)); }

    TransportClock& transport() { return transport_; }
    // The owners, for the views and tests that need more than the operations below.
    Catalogue& catalogue() { return catalogue_; }
    DeviceLists& devices() { return devices_; }
    MidiEndpoints& midi() { return midi_; }
    EngineLifecycle& lifecycle() { return lifecycle_; }
    PluginLoading& loading() { return loading_; }
    SetupOperations& setups() { return setups_; }
    ReadySetups& readySetups() { return ready_; }
    ProgramChangeSetups& programChangeSetups() { return programSetups_; }
    KeyZoneLearning& keyZoneLearning() { return zoneLearning_; }
    MidiLearn& midiLearn() { return learn_; }
    PluginWindows& windows() { return windows_; }

    // --- Setters with change observers ----------------------------------------------------
    void setSelectedOutputID(std::uint32_t id) { devices_.setSelectedOutputID(id); }
    void setBufferSize(int frames) { lifecycle_.setBufferSize(frames); }
    void setMasterVolume(float volume) { lifecycle_.setMasterVolume(volume); }
    void setSelectedMIDISourceID(std::int32_t id) { midi_.setSelectedMIDISourceID(id); }

    // --- Operations -----------------------------------------------------------------------
    void start() { lifecycle_.start(); }
    void stop() { lifecycle_.stop(); }
    std::string latencyText() const { return lifecycle_.latencyText(); }
    void scanPlugins() { catalogue_.scanPlugins(); }
    void load(InstrumentSlot& slot) { loading_.load(slot); }
    void unload(InstrumentSlot& slot, bool saveState) { loading_.unload(slot, saveState); }
    void slotPluginChanged(InstrumentSlot& slot);
    void slotExtChanged(InstrumentSlot& slot);
    void showWindow(InstrumentSlot& slot) { windows_.showWindow(slot); }
    void closeWindow(InstrumentSlot& slot) { windows_.closeWindow(slot.id); }
    bool allInOwnProcess() const { return loading_.allInOwnProcess(); }
    void setAllInOwnProcess(bool on) { loading_.setAllInOwnProcess(on); }
    void refreshOutputDevices() { devices_.refreshOutputDevices(); }
    void refreshInputDevices() { devices_.refreshInputDevices(); }
    std::optional<std::string> defaultInputUID() const { return devices_.defaultInputUID(); }
    void rebuildMIDIRoutes() { midi_.rebuildMIDIRoutes(); }
    void setHold(int slot, bool on) { midi_.setHold(slot, on); }
    void panic() { panic_.trigger(); }
    void setupMIDI() { midi_.setupMIDI(); }
    void refreshMIDISources() { midi_.refreshMIDISources(); }
    void clickSetup(int index) { setups_.clickSetup(index); }
    void loadSetup(int index) { setups_.loadSetup(index); }
    void saveSelectedSetup() { setups_.saveSelectedSetup(); }
    void renameSelectedSetup() { setups_.renameSelectedSetup(); }
    void clearSelectedSetup() { setups_.clearSelectedSetup(); }
    void markSetupModified() { setups_.markSetupModified(); }

    // --- Computer keyboard ----------------------------------------------------------------
    // keyboardEnabled, keyboardChannel, keyboardOctave, keyboardVelocity live here.
    ComputerKeyboard& keyboard() { return keyboard_; }
    void setKeyboardEnabled(bool enabled);
    void setKeyboardChannel(int channel);
    bool handleKey(const KeyEvent& event) { return keyboard_.handleKey(event); }
    void toggleKeyboardHold();
    void releaseAllKeyboardNotes() { keyboard_.releaseAllKeyboardNotes(); }
    std::string keyboardInfo() const { return keyboard_.keyboardInfo(); }

    // --- Saving and quitting --------------------------------------------------------------
    void saveConfig();
    void saveEverything();
    void quit();

    // --- Companions -----------------------------------------------------------------------
    LoadMonitor& load() { return load_; }
    void toggleRecording();
    SessionRecorder& recorder() { return *recorder_; }

    // For tests and the engine issue's benchmarks.
    AudioEngine* engine() { return lifecycle_.engine(); }
    const Platform& platform() const { return platform_; }

private:
    std::array<SlotConfig, 8> readSlotConfigs();
    void readPreferences();
    std::unique_ptr<SessionRecorder> makeRecorder();
    // What the host does when a slot tells it of a change.
    void slotChanged(InstrumentSlot& slot, InstrumentSlot::Change change);
    void report(const std::string& text) { statusMessage.set(text); }
};

} // namespace tessiro
