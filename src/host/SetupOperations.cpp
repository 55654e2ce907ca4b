/*
 * Applies, saves, renames and deletes setups kept as files in ten numbered places, and keeps the
 * names, damage texts and marks shown for them in step. A recall reads the setup before it touches
 * a slot, then goes slot by slot: the same plug-in keeps its instance and gets the new sound,
 * while another one is replaced by a ready instance or loaded anew. A failed save, rename or
 * deletion returns before the names and the active mark change. Indexes run from 0 to 9, and the
 * messages show them plus one.
 */
#include "host/SetupOperations.h"

#include "audio/AudioEngine.h"
#include "host/EngineLifecycle.h"
#include "host/HostTexts.h"
#include "host/MidiEndpoints.h"
#include "host/PluginLoading.h"
#include "host/ReadySetups.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/SharedTypes.h"
#include "setups/SetupFormat.h"
#include "setups/SetupStore.h"
#include "util/AtomicFile.h"
#include "util/Lang.h"
#include "util/Utf8.h"

#include <cerrno>
#include <system_error>

namespace tessiro {

namespace {

std::string trimmed(const std::string& text) {
    return std::string(trimmedUnicodeSpace(text));
}

} // namespace

SetupOperations::SetupOperations(const Platform& platform, const Slots& slots,
                                 EngineLifecycle& lifecycle, PluginLoading& loading,
                                 MidiEndpoints& midi,
                                 std::function<void(const std::string&)> report,
                                 std::function<void()> saveConfig)
    : platform_(platform), slots_(slots), lifecycle_(lifecycle), loading_(loading), midi_(midi),
      report_(std::move(report)), saveConfig_(std::move(saveConfig)) {}

const std::filesystem::path& SetupOperations::stateFolder() const {
    return platform_.stateFolder;
}

void SetupOperations::loadSetupNames() {
    readSetupPlaces();
    if (auto i = platform_.preferences.finiteNumber("activeSetup")) {
        // The stored number counts if it lies in 0 to 9 and its place has a name. A fraction is
        // cut off, so 2.7 means index 2. Just the marks are restored here; no slot is touched.
        if (*i >= 0 && *i <= 9 && setupNames.get()[size_t(*i)]) {
            activeSetup.set(int(*i));
            selectedSetup.set(int(*i));
        }
    }
}

void SetupOperations::readSetupPlaces() {
    std::array<std::optional<std::string>, 10> names, damage;
    // Qualified, because inside the class the plain name finds the member, which hides the free
    // function.
    auto places = tessiro::readSetupPlaces(stateFolder());
    for (size_t i = 0; i < places.size(); ++i) {
        names[i] = std::move(places[i].name);
        if (places[i].damage == SetupDamage::unreadable) damage[i] = texts::damagedSetup.str();
        if (places[i].damage == SetupDamage::tooLarge) damage[i] = texts::oversizedSetup.str();
    }
    // Damage goes out before the names, so whoever reacts to the names already finds the matching
    // damage texts.
    setupDamage.set(damage);
    setupNames.set(names);
}

void SetupOperations::markSetupModified() {
    // There is nothing to mark without an active setup, during a recall, whose changes come from
    // the file itself, or when the mark is already set.
    if (!activeSetup.get() || applyingSetup || setupModified) return;
    setupModified.set(true);
}

std::optional<std::string> SetupOperations::askName(const std::string& title,
                                                    const std::string& info,
                                                    const std::string& defaultName,
                                                    const std::string& button) {
    auto answer = platform_.dialogs.askName(title, info, defaultName, button, texts::cancelButton);
    if (!answer) return {};
    std::string text = trimmed(*answer);
    // The default comes back as it was passed, without trimming.
    return text.empty() ? defaultName : text;
}

void SetupOperations::clickSetup(int index) {
    if (index < 0 || index > 9) return;
    // The selection moves to an empty place too, so that a save can go there.
    selectedSetup.set(index);
    // A damaged place is tried too, so that the click says it cannot be read.
    if (setupNames.get()[size_t(index)] || setupDamage.get()[size_t(index)]) loadSetup(index);
}

void SetupOperations::loadSetup(int index) {
    if (index < 0 || index > 9) return;
    // Read before anything changes: on failure the slots, the active setup and the preference stay
    // as they were.
    auto setup = readSetup(stateFolder(), index);
    if (!setup) {
        report_(texts::couldNotReadSetup.str() + std::to_string(index + 1));
        return;
    }
    // While this is true markSetupModified does nothing, so the setters below do not make the
    // fresh recall look edited.
    applyingSetup = true;
    for (auto& s : slots_) {
        const size_t i = size_t(s->id);
        SlotConfig config;
        // A slot beyond the file's entries gets a default SlotConfig and no state, on the channel
        // after its id: with 4 entries stored, the slot with id 5 gets channel 6.
        config.channel = s->id + 1;
        std::optional<PlistDictionary> state;
        if (i < setup->slots.size()) {
            config = setup->slots[i].config;
            state = setup->slots[i].state;
        }
        // Decided before the setters below overwrite pluginID and ownProcess. A different
        // ownProcess alone also means a new instance, even for the same plug-in.
        const bool samePlugin = lifecycle_.isRunning && s->unit() &&
                                s->pluginID.get() == config.pluginID &&
                                s->ownProcess.get() == config.ownProcess;
        // Asked for just when the slot needs another instance. A successful claim replaces the
        // load at the end of this loop body; the claimed instance comes in with the commit after
        // the loop.
        const bool ready = !samePlugin && ready_ && ready_->claim(index, *s, config, state);
        // The instrument that goes rings out as it played, before the slot's settings change
        // (a ready instance takes the emptied place at the recall's one cycle boundary).
        if (!samePlugin && s->unit()) loading_.unload(*s, false, PluginLoading::Ending::ringOut);

        // Callbacks are off while the settings go in one by one, because until the last of them
        // the slot holds a mix of the old and the new setup.
        s->setSuppressCallbacks(true);
        s->setPluginID(config.pluginID);
        s->setChannel(config.channel);
        s->setGainDb(config.gainDb);
        s->setMuted(config.muted);
        s->setSourceUID(config.sourceUID);
        s->setExtDeviceUID(config.extDeviceUID);
        // A setup without these values means first channel 0 and stereo.
        s->setExtChannels({config.extFirst.value_or(0), config.extStereo.value_or(true)});
        s->setMidiOutUID(config.midiOutUID);
        s->setZone(config.zone);
        s->setReceive(config.receive);
        s->setParameterControls(config.parameterControls);
        s->setOwnProcess(config.ownProcess);
        s->setSuppressCallbacks(false);

        lifecycle_.applyGain(*s);
        s->setSavedState(state);
        // With the engine stopped nothing is loaded: the slot just holds its settings and saved
        // state, and its status follows from whether it has a plug-in ID.
        if (!lifecycle_.isRunning) {
            s->setStatus(s->pluginID.get().empty() ? SlotStatus::empty() : SlotStatus::idle());
        } else if (samePlugin && s->unit()) {
            // Only the sound changes: the running instance stays, the other slots play on.
            if (state) loading_.sounds().restore(*s, *state);
        } else if (!ready) {
            loading_.load(*s);
        }
    }
    // Stays outside the loop: a commit per slot would split the changeover that all claimed
    // instances share.
    if (ready_) ready_->commit();
    applyingSetup = false;
    midi_.rebuildMIDIRoutes();
    saveConfig_();
    loading_.saveStatesToDisk();

    activeSetup.set(index);
    selectedSetup.set(index);
    // Cleared after the routes and files are done, since applyingSetup is already false there and
    // a mark set meanwhile would otherwise remain.
    setupModified.set(false);
    platform_.preferences.setInt("activeSetup", index);
    report_(texts::setupWord.str() + std::to_string(index + 1) + ": " + setup->name +
            (lifecycle_.isRunning ? std::string() : texts::clickStart.str()));
}

void SetupOperations::saveSelectedSetup() {
    // Copied once, so that the file, the names and the marks below concern the same place even if
    // the selection moves while the prompt is open.
    const int i = selectedSetup;
    const std::string n = std::to_string(i + 1);
    const auto& existing = setupNames.get()[size_t(i)];
    std::string info = existing
                           ? texts::replaceInfoStart.str() + *existing + texts::replaceInfoEnd.str()
                           : texts::saveInfo.str();
    auto name = askName(texts::saveSetupTitle.str() + n, info,
                        existing ? *existing : texts::setupWord.str() + n, texts::saveButton);
    if (!name) return;

    SetupFile setup{*name, {}};
    // Entries are stored in the order of slots_, while loadSetup looks them up by slot id, so the
    // list has to be in id order.
    for (auto& s : slots_) {
        SetupSlot entry{s->config(), {}};
        if (s->unit()) entry.state = loading_.captureState(*s, {setupFilesFolder(i, s->id), true});
        // Without an instance, or when the capture gives nothing, the slot's last saved state goes
        // into the file instead.
        if (!entry.state) entry.state = s->savedState();
        setup.slots.push_back(std::move(entry));
    }

    std::error_code ec;
    std::filesystem::create_directories(setupFolder(stateFolder()), ec);
    if (ec) {
        report_(texts::couldNotSave.str() + ec.message());
        return;
    }
    // What a musician had stays on disk, even when it could not be read.
    if (setupDamage.get()[size_t(i)] && !setFileAside(setupFile(stateFolder(), i))) {
        report_(texts::couldNotSave.str() + texts::couldNotKeepDamaged.str());
        return;
    }
    // Comes after a damaged file has been set aside, because this write uses the same path.
    if (!writeFileAtomically(setupFile(stateFolder(), i), encodeSetupFile(setup))) {
        report_(texts::couldNotSave.str() + std::generic_category().message(errno));
        return;
    }
    // Reached once the file is written. The observables are set as whole arrays, so each is
    // copied, changed at one index and set again.
    auto damage = setupDamage.get();
    damage[size_t(i)].reset();
    setupDamage.set(damage);
    auto names = setupNames.get();
    names[size_t(i)] = *name;
    setupNames.set(names);
    // The file was just made from the slots, so this place becomes the active one without a
    // recall.
    activeSetup.set(i);
    setupModified.set(false);
    platform_.preferences.setInt("activeSetup", i);
    placeChanged.emit(i);
    report_(texts::savedSetup.str() + n + ": " + *name);
}

void SetupOperations::renameSelectedSetup() {
    const int i = selectedSetup;
    // The prompt offers the name held in the file. A place that gives no setup ends here without a
    // prompt.
    auto setup = readSetup(stateFolder(), i);
    if (!setup) return;
    auto name = askName(texts::renameTitle.str() + std::to_string(i + 1), "", setup->name,
                        texts::renameButton);
    if (!name) return;
    // Only the name changes: every sound stays in the file byte for byte.
    if (!renameSetup(stateFolder(), i, *name)) {
        report_(texts::couldNotRename.str() + std::generic_category().message(errno));
        return;
    }
    // The active and modified marks stay as they are: a rename does not save changes made to the
    // slots.
    auto names = setupNames.get();
    names[size_t(i)] = *name;
    setupNames.set(names);
}

void SetupOperations::clearSelectedSetup() {
    const int i = selectedSetup;
    const auto name = setupNames.get()[size_t(i)];
    if (!name) return;
    int answer =
        platform_.dialogs.alert(texts::deleteStart.str() + std::to_string(i + 1) +
                                    texts::openQuote.str() + *name + texts::deleteEnd.str(),
                                texts::deleteInfo, {texts::deleteButton, texts::cancelButton});
    // 0 is the first button in the list, which deletes; another answer leaves the file alone.
    if (answer != 0) return;
    std::error_code ec;
    // A file that is already gone sets no error here, so its place is still emptied below.
    std::filesystem::remove(setupFile(stateFolder(), i), ec);
    if (ec) {
        report_(texts::couldNotDelete.str() + ec.message());
        return;
    }
    auto names = setupNames.get();
    names[size_t(i)].reset();
    setupNames.set(names);
    placeChanged.emit(i);
    // The slots are not touched when the active setup goes: they keep their sounds, but no place
    // is marked active or remembered for the next start.
    if (activeSetup.get() == i) {
        activeSetup.set(std::nullopt);
        setupModified.set(false);
        platform_.preferences.remove("activeSetup");
    }
}

} // namespace tessiro
