#pragma once

#include "host/CrashRecovery.h"
#include "host/DeviceInfo.h"
#include "host/InstrumentSlot.h"
#include "host/InvalidSoundWatch.h"
#include "host/MeterState.h"
#include "host/PluginInfo.h"
#include "host/StateAutosave.h"
#include "load/LoadMonitor.h"
#include "midi/ActivityFlasher.h"
#include "midi/ComputerKeyboard.h"
#include "midi/MIDISourceInfo.h"
#include "midi/MidiRouter.h"
#include "platform/MainLoop.h"
#include "platform/Platform.h"
#include "transport/TransportClock.h"
#include "util/Signal.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

class AudioEngine;
class SessionRecorder;
struct TapBlock;

// The one central host object: eight slots, the engine while running, the catalogue, the
// device lists, MIDI, the computer keyboard and the setups. Main thread, except where a
// member says otherwise. Views read the observables and call the operations.
class TessiroManager {
public:
    explicit TessiroManager(Platform platform);
    ~TessiroManager();
    TessiroManager(const TessiroManager&) = delete;
    TessiroManager& operator=(const TessiroManager&) = delete;

    // --- Observable state -----------------------------------------------------------------
    Observable<std::vector<PluginInfo>> plugins;
    Observable<std::vector<OutputDeviceInfo>> outputDevices;
    Observable<std::vector<MIDISourceInfo>> midiSources;
    Observable<std::vector<MIDISourceInfo>> midiDestinations;
    Observable<std::vector<InputDeviceInfo>> inputDevices;
    Observable<bool> isRunning{false};
    Observable<std::string> statusMessage;
    Observable<std::uint32_t> selectedOutputID{0};
    Observable<int> bufferSize{256};
    Observable<std::int32_t> selectedMIDISourceID{0};
    Observable<float> masterVolume{0.8f};
    Observable<std::array<std::optional<std::string>, 10>> setupNames;
    // Why a place's file cannot be used (shown on its button); absent for a readable or empty one.
    Observable<std::array<std::optional<std::string>, 10>> setupDamage;
    Observable<int> selectedSetup{0};
    Observable<std::optional<int>> activeSetup;
    Observable<bool> setupModified{false};
    // Told when something a view computes (latencyText) may have changed.
    Signal<> changed;

    // Exactly eight, index = slot id, never replaced.
    const std::vector<std::unique_ptr<InstrumentSlot>>& slots() const { return slots_; }
    InstrumentSlot& slot(int id) { return *slots_.at(size_t(id)); }

    MeterState activity; // header dot
    TransportClock& transport() { return transport_; }
    LoadMonitor& load() { return load_; }
    bool applyingSetup = false;

    // --- Setters with change observers ----------------------------------------------------
    void setSelectedOutputID(std::uint32_t id);
    void setBufferSize(int frames);
    void setMasterVolume(float volume); // acts on every assignment
    void setSelectedMIDISourceID(std::int32_t id);

    // --- Engine lifecycle -----------------------------------------------------------------
    void start();
    void stop();
    std::string latencyText() const;
    void applyBufferSize();
    void setBufferSizeOn(std::uint32_t device);
    int actualBufferSize() const;
    void updateMeters();
    void handleConfigurationChange();
    // The audio system's configuration-change notification (main thread).
    void configurationChanged();

    // --- Catalogue ------------------------------------------------------------------------
    void scanPlugins();
    static bool isSandboxed();
    static bool decideSandboxed(const char* appSandboxContainerID, const char* flatpakID);
    static void setSandboxedForTesting(std::optional<bool> sandboxed);
    static std::string pluginIdentifier(std::uint32_t type, std::uint32_t subtype,
                                        std::uint32_t manufacturer);

    // --- Loading and state ----------------------------------------------------------------
    void load(InstrumentSlot& slot);
    void unload(InstrumentSlot& slot, bool saveState);
    void slotPluginChanged(InstrumentSlot& slot);
    void slotExtChanged(InstrumentSlot& slot);
    // The slot's "Run in its own process" changed: a loaded plug-in moves, keeping its sound.
    void slotProcessChanged(InstrumentSlot& slot);
    // The preference to run every plug-in in its own process.
    static constexpr const char* allInOwnProcessKey = "pluginsInOwnProcess";
    bool allInOwnProcess() const;
    void setAllInOwnProcess(bool on);
    void instantiate(const PluginInfo& info, InstrumentSlot& slot, bool outOfProcess,
                     std::int64_t token, std::optional<std::string> inProcessError = {});
    void attach(std::shared_ptr<PluginInstance> unit, InstrumentSlot& slot, const std::string& name,
                bool outOfProcess);
    void saveStatesToDisk();
    void loadStatesFromDisk();
    void removeStateFile(int id);
    const std::filesystem::path& stateFolder() const { return platform_.stateFolder; }
    std::filesystem::path stateFile(int id) const;
    void setSlotGain(int id, float db);

    // --- Devices --------------------------------------------------------------------------
    void refreshOutputDevices();
    void refreshInputDevices();
    std::optional<std::string> defaultInputUID() const;

    // --- MIDI -----------------------------------------------------------------------------
    void rebuildMIDIRoutes();
    void setHold(int slot, bool on);
    std::uint32_t destination(std::int32_t uid);
    void setupMIDI();
    void refreshMIDISources();
    void connectMIDISources();
    // A message from the computer keyboard (source tag 0).
    void forwardFromKeyboard(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    MidiRouter& router() { return router_; }

    // --- Computer keyboard ----------------------------------------------------------------
    // keyboardEnabled, keyboardChannel, keyboardOctave, keyboardVelocity live here.
    ComputerKeyboard& keyboard() { return keyboard_; }
    void setKeyboardEnabled(bool enabled);
    void setKeyboardChannel(int channel);
    bool handleKey(const KeyEvent& event) { return keyboard_.handleKey(event); }
    void toggleKeyboardHold();
    void releaseAllKeyboardNotes() { keyboard_.releaseAllKeyboardNotes(); }
    std::string keyboardInfo() const { return keyboard_.keyboardInfo(); }

    // --- Setups ---------------------------------------------------------------------------
    void clickSetup(int index);
    void loadSetup(int index);
    void saveSelectedSetup();
    void renameSelectedSetup();
    void clearSelectedSetup();
    void markSetupModified();
    // The modal name prompt: trimmed text, the default when left blank, absent when cancelled.
    std::optional<std::string> askName(const std::string& title, const std::string& info,
                                       const std::string& defaultName, const std::string& button);

    // --- Saving and quitting --------------------------------------------------------------
    void saveConfig();
    void saveEverything();
    void quit();

    // --- Recording ------------------------------------------------------------------------
    void toggleRecording();
    SessionRecorder& recorder() { return *recorder_; }

    // For tests and the engine issue's benchmarks.
    AudioEngine* engine() { return engine_.get(); }
    const Platform& platform() const { return platform_; }

private:
    std::array<SlotConfig, 8> readSlotConfigs();
    void readPreferences();
    void makeRecorder();
    void readSetupPlaces();
    void tapped(const TapBlock& block); // tap thread
    void drainRouter();
    void pumpRouterWhileStopped();
    std::optional<PlistDictionary> captureState(InstrumentSlot& slot);
    MeterState* meterForDot(int index);
    void startOutboxTimer();
    void stopTimers();
    double deviceSampleRate(std::uint32_t device) const;
    std::optional<OutputDeviceInfo> selectedOutput() const;
    // Wraps work handed to the platform so it does nothing once the host is gone.
    template <class F> std::function<void()> weakly(F f) {
        std::weak_ptr<int> life = life_;
        return [life, f = std::move(f)]() mutable {
            if (life.lock()) f();
        };
    }

    Platform platform_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0); // callbacks hold it weakly
    TransportClock transport_;
    LoadMonitor load_{platform_.mainLoop, platform_.clock, platform_.audio, platform_.process};
    std::vector<std::unique_ptr<InstrumentSlot>> slots_;
    MidiRouter router_;
    ComputerKeyboard keyboard_;
    ActivityFlasher flasher_;
    Connection keyboardEnabledSaver_;
    Connection keyboardChannelSaver_;
    std::unique_ptr<SessionRecorder> recorder_; // outlives the engine that feeds it
    std::unique_ptr<AudioEngine> engine_;
    InvalidSoundWatch invalidSound_;
    StateAutosave autosave_;
    CrashRecovery crashRecovery_{platform_.mainLoop, platform_.clock,
                                 [this](InstrumentSlot& s) { unload(s, true); }};

    double lastStart_ = -1e300;
    TaskId restartWork_ = 0;
    std::vector<double> recentRestarts_;
    TaskId meterTimer_ = 0;
    TaskId outboxTimer_ = 0;
    bool sumNode_ = false;

    int midiClientStatus_ = -1; // 0 once the client exists
    bool midiInPort_ = false;
    bool midiOutPort_ = false;
    std::vector<size_t> connectedSources_;

    std::mutex lock_; // guards peaks_ (written by the tap thread)
    std::array<float, 8> peaks_{};
};

} // namespace tessiro
