/*
 * Builds the host out of its owners and connects them: slot changes, engine start and stop,
 * unloading and MIDI drains arrive here as callbacks and go on to the owner that acts on them.
 * Construction follows a fixed order: slots are filled from the saved configurations, signals are
 * wired, saved states are read, preferences are applied, then plug-ins, devices, MIDI and setup
 * names follow. After that slotChanged is the hub through which a slot's change reaches gain,
 * routes, loading and storage. Configurations are kept together in the "slots" preference, plug-in
 * states in files of the state folder. quit saves both before the process ends, while the
 * destructor saves neither.
 */
#include "host/TessiroManager.h"

#include "audio/AudioEngine.h"
#include "host/StateFiles.h"
#include "platform/AudioSystem.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/SharedTypes.h"
#include "recording/SessionRecorder.h"
#include "setups/SetupFormat.h"
#include "setups/SetupStore.h"
#include "util/Diagnostics.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace tessiro {

namespace {

// A Boolean stored as such, as a number or as one of the words a preference store knows.
bool readsAsBoolean(const Preferences& prefs, const std::string& key) {
    // An absent key gives false, so the caller can tell "nothing stored" from a stored false.
    auto v = prefs.value(key);
    if (!v) return false;
    // The words match exactly, so "True" does not pass here; a string that matches none still
    // falls through to the number test below.
    if (auto* s = std::get_if<std::string>(&*v)) {
        for (const char* word : {"true", "false", "YES", "NO", "yes", "no"})
            if (*s == word) return true;
    }
    return std::holds_alternative<bool>(*v) || prefs.finiteNumber(key).has_value();
}

} // namespace

// Members are initialised in the header's declaration order, not in the order of this list. Some
// callbacks reach owners built later (midi_ asks lifecycle_ for the engine), so they may run only
// once those exist.
TessiroManager::TessiroManager(Platform platform)
    : platform_(std::move(platform)), recorder_(makeRecorder()), catalogue_(platform_),
      devices_(platform_), midi_(
                               platform_, slots_, [this] { return lifecycle_.engine() != nullptr; },
                               recorder_.get(), [this](const std::string& text) { report(text); }),
      lifecycle_(platform_, slots_, devices_, midi_, load_, transport_, *recorder_,
                 [this](const std::string& text) { report(text); }),
      extLoading_(platform_, devices_, lifecycle_, midi_, *recorder_, [this] { saveConfig(); }),
      crashRecovery_(platform_.mainLoop, platform_.clock,
                     [this](InstrumentSlot& s) { loading_.unload(s, true); }),
      loading_(platform_, slots_, catalogue_, lifecycle_, midi_, transport_, extLoading_,
               crashRecovery_),
      setups_(
          platform_, slots_, lifecycle_, loading_, midi_,
          [this](const std::string& text) { report(text); }, [this] { saveConfig(); }),
      keyboard_([this](std::uint8_t status, std::uint8_t d1, std::uint8_t d2,
                       int) { midi_.forwardFromKeyboard(status, d1, d2); },
                [this] { toggleKeyboardHold(); }) {
    // ready_ is declared after setups_ and takes it by constructor, so the link back can be made
    // only here, when both exist.
    setups_.setReadySetups(&ready_);
    // The owners above were handed slots_ while it was still empty; it gets its instruments here,
    // with the index equal to the slot id.
    auto configs = readSlotConfigs();
    for (int i = 0; i < slotCount; ++i) {
        slots_.push_back(std::make_unique<InstrumentSlot>(i, configs[size_t(i)]));
    }
    // Through the same path as a click, so a setup recalled from MIDI behaves like one; posted,
    // because a drain may run in the middle of stopping the engine.
    midi_.afterDrain = [this] {
        zoneLearning_.takeNotes();
        learn_.takeFromRouter();
        midi_.router().takeProgramChanges([this](int program) {
            const int place = ProgramChangeSetups::placeFor(program);
            // A negative place means the program change selects no setup and is dropped.
            if (place < 0) return;
            platform_.mainLoop.post(life_.weakly([this, place] {
                // Tested when the posted task runs, not when the program change arrived, so a
                // place without a setup name at that moment is ignored.
                if (setups_.setupNames.get()[std::size_t(place)]) setups_.clickSetup(place);
            }));
        });
    };
    learn_.watchTargets();
    // Only now: no slot change reaches the host during construction.
    for (auto& s : slots_) {
        wiring_.push_back(s->changed.connect(
            [this, &slot = *s](InstrumentSlot::Change change) { slotChanged(slot, change); }));
    }
    wiring_.push_back(lifecycle_.started.connect([this] {
        // The first callback captures a slot's state, the second keeps it twice: in the slot and
        // in the slot's file.
        autosave_.start(
            platform_.mainLoop, platform_.clock, slots_,
            [this](InstrumentSlot& s) { return loading_.captureState(s); },
            [this](InstrumentSlot& s, const PlistDictionary& state) {
                s.setSavedState(state);
                writeStateFile(loading_.stateFolder(), s.id, state);
            });
        loading_.loadAll();
    }));
    wiring_.push_back(loading_.unloading.connect([this](int id) { windows_.closeWindow(id); }));
    wiring_.push_back(lifecycle_.stopping.connect([this] {
        // Autosave ends before the unloading, so that it does not capture from slots whose units
        // are being taken away.
        autosave_.stop();
        loading_.unloadAll();
    }));
    // The recorder names a stem after the instrument that went into its slot.
    for (auto& s : slots_) {
        wiring_.push_back(s->loadedName.observe([this, id = s->id](const std::string& name) {
            // An empty name is skipped, so the stem keeps the name of the last instrument after
            // the slot is emptied.
            if (!name.empty()) recorder_->updateName(id, name);
        }));
    }

    // Leftovers go before the states are read and before autosave can begin writing new files.
    removeStaleStateTemporaries(platform_.stateFolder);
    removeStaleSetupTemporaries(platform_.stateFolder);
    loading_.loadStatesFromDisk();
    readPreferences();
    // New instances follow the new setting only: a running host restarts.
    transport_.onSyncChange = life_.weakly([this] {
        if (isRunning) {
            stop();
            start();
        }
    });

    scanPlugins();
    refreshOutputDevices();
    refreshInputDevices();
    setupMIDI();
    refreshMIDISources();

    setups_.loadSetupNames();
}

// The recorder loses its message callback before it finishes, so ending the recording here does
// not report to a host that is being torn down.
TessiroManager::~TessiroManager() {
    // The engine stops feeding the recorder before the recording is finished.
    if (AudioEngine* engine = lifecycle_.engine()) engine->stop();
    recorder_->onMessage = nullptr;
    recorder_->finishNow();
}

// Starts from channels 1 to 8 for slots 0 to 7, then lays the saved list over them by position.
// With five saved entries slots 5 to 7 keep channels 6 to 8; entries past the eighth are ignored.
std::array<SlotConfig, 8> TessiroManager::readSlotConfigs() {
    std::array<SlotConfig, 8> configs;
    for (int k = 0; k < slotCount; ++k)
        configs[size_t(k)].channel = k + 1;

    auto& prefs = platform_.preferences;
    if (auto data = prefs.data("slots")) {
        std::vector<ClampedMember> clamped;
        auto decoded = decodeSlotConfigs(
            std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), &clamped);
        // Clamped members are logged even when the decoding as a whole gives nothing.
        for (const auto& c : clamped)
            diagnostic(clampedMemberLine("Preferencja slots", c));
        if (decoded) {
            size_t n = std::min<size_t>(decoded->size(), configs.size());
            std::copy_n(decoded->begin(), n, configs.begin());
            return configs;
        }
    }
    // Reached when "slots" is absent or cannot be decoded: a single plug-in stored under "plugin"
    // goes into slot 0 and the other slots keep their defaults.
    auto plugin = prefs.string("plugin");
    if (plugin && !plugin->empty()) {
        configs[0].pluginID = *plugin;
        configs[0].channel = prefs.integer("midiChannel");
    }
    return configs;
}

void TessiroManager::readPreferences() {
    auto& prefs = platform_.preferences;
    auto buffer = prefs.integer("buffer");
    // A size outside the supported list leaves the current buffer size as it is.
    if (std::find(bufferSizes.begin(), bufferSizes.end(), buffer) != bufferSizes.end()) {
        setBufferSize(int(buffer));
    }
    // Values of another kind count as absent; a volume outside 0-1 is brought into it.
    if (auto volume = prefs.finiteNumber("volume")) {
        if (*volume < 0 || *volume > 1) {
            diagnostic("Preferencja volume: " + std::to_string(*volume) +
                       " poza zakresem 0–1, przyjęto najbliższą wartość");
        }
        // A stored 1.4 becomes 1.0 and -0.2 becomes 0.0, each after the diagnostic line above.
        setMasterVolume(float(std::clamp(*volume, 0.0, 1.0)));
    }
    // The range is tested before the cast, because converting a floating-point value that does not
    // fit a 32-bit integer is undefined in C++.
    if (auto source = prefs.finiteNumber("midiSource");
        source && *source >= INT32_MIN && *source <= INT32_MAX) {
        setSelectedMIDISourceID(std::int32_t(*source));
    }
    // Without this test a missing key would be applied as if the user had chosen a value.
    if (readsAsBoolean(prefs, "kbdEnabled")) setKeyboardEnabled(prefs.boolean("kbdEnabled"));
    auto channel = prefs.integer("kbdChannel");
    if (channel >= 1 && channel <= 16) setKeyboardChannel(int(channel));

    // The channel keys change the channel too; every change is kept.
    keyboardEnabledSaver_ = keyboard_.keyboardEnabled.observe(
        [this](bool on) { platform_.preferences.setBool("kbdEnabled", on); });
    keyboardChannelSaver_ = keyboard_.keyboardChannel.observe(
        [this](int ch) { platform_.preferences.setInt("kbdChannel", ch); });
}

void TessiroManager::setKeyboardEnabled(bool enabled) {
    platform_.preferences.setBool("kbdEnabled", enabled);
    keyboard_.keyboardEnabled.set(enabled);
}

void TessiroManager::setKeyboardChannel(int channel) {
    platform_.preferences.setInt("kbdChannel", channel);
    keyboard_.keyboardChannel.set(channel);
}

void TessiroManager::toggleKeyboardHold() {
    // The facts of all slots are gathered first, so the keyboard decides from one consistent
    // picture before any hold changes.
    std::vector<SlotHoldFacts> facts;
    for (auto& s : slots_) {
        facts.push_back({s->id, s->gainNode(), int(s->channel.get()), s->hold});
    }
    for (const auto& change : keyboard_.toggleKeyboardHold(facts)) {
        slot(change.slot).setHold(change.hold);
    }
}

// Writes the whole list in slot order, since readSlotConfigs assigns entries by position alone.
void TessiroManager::saveConfig() {
    std::vector<SlotConfig> configs;
    for (auto& s : slots_)
        configs.push_back(s->config());
    std::string json = encodeSlotConfigs(configs);
    platform_.preferences.setData("slots", Bytes(json.begin(), json.end()));
}

void TessiroManager::saveEverything() {
    for (auto& s : slots_) {
        // A slot without a unit has nothing to capture and keeps the state saved earlier.
        if (s->unit()) s->setSavedState(loading_.captureState(*s));
    }
    loading_.saveStatesToDisk();
    saveConfig();
}

// The order matters: states are captured while the units still exist and the engine has not been
// stopped, and the preferences are flushed after saveConfig has written to them. Without an
// exitProcess callback the call simply returns.
void TessiroManager::quit() {
    recorder_->finishNow();
    saveEverything();
    ready_.dropAll();
    // The engine's own stop only: quitting unloads nothing.
    if (AudioEngine* engine = lifecycle_.engine()) engine->stop();
    platform_.preferences.flush();
    std::fflush(stdout);
    if (platform_.exitProcess) platform_.exitProcess(0);
}

void TessiroManager::slotChanged(InstrumentSlot& slot, InstrumentSlot::Change change) {
    using Change = InstrumentSlot::Change;
    switch (change) {
    case Change::plugin:
        slotPluginChanged(slot);
        return;
    case Change::level:
        // A level change needs the new gain at once and then everything a routing change needs,
        // hence the fall through.
        lifecycle_.applyGain(slot);
        [[fallthrough]];
    case Change::routing:
        markSetupModified();
        rebuildMIDIRoutes();
        saveConfig();
        return;
    case Change::ext:
        slotExtChanged(slot);
        return;
    case Change::process:
        markSetupModified();
        saveConfig();
        loading_.slotProcessChanged(slot);
        return;
    case Change::hold:
        // Hold goes to the MIDI side alone; unlike the other changes it neither marks the setup
        // modified nor saves the configuration here.
        setHold(slot.id, slot.hold);
        return;
    }
}

void TessiroManager::slotPluginChanged(InstrumentSlot& slot) {
    markSetupModified();
    saveConfig();
    loading_.slotPluginChanged(slot);
}

void TessiroManager::slotExtChanged(InstrumentSlot& slot) {
    markSetupModified();
    saveConfig();
    // A running EXT IN slot is loaded again to take up its new settings; otherwise they are just
    // saved.
    if (isRunning && slot.pluginID.get() == extInPluginID) load(slot);
}

} // namespace tessiro
