// TessiroManager: the ten setups — clicking, applying (with the fast path), saving, renaming,
// deleting and the modified mark.
#include "audio/AudioEngine.h"
#include "host/TessiroManager.h"
#include "platform/Dialogs.h"
#include "platform/Preferences.h"
#include "platform/SharedTypes.h"
#include "setups/SetupFormat.h"
#include "setups/SetupStore.h"
#include "util/AtomicFile.h"
#include "util/Lang.h"

#include <cerrno>
#include <system_error>

namespace tessiro {

namespace {

constexpr Text couldNotReadSetup{"Couldn't read setup ", "Nie udało się odczytać zestawu "};
constexpr Text setupWord{"Setup ", "Zestaw "};
constexpr Text clickStart{" – click Start", " – kliknij Uruchom"};
constexpr Text saveSetupTitle{"Save setup ", "Zapisz zestaw "};
constexpr Text replaceInfoStart{"This will replace the saved setup “", "Zastąpi zapisany zestaw „"};
constexpr Text replaceInfoEnd{"”.", "”."};
constexpr Text saveInfo{"Saves the current instruments, channels, levels and plug-in sounds.",
                        "Zapisze obecne instrumenty, kanały, poziomy i brzmienia wtyczek."};
constexpr Text saveButton{"Save", "Zapisz"};
constexpr Text savedSetup{"Saved setup ", "Zapisano zestaw "};
constexpr Text couldNotSave{"Couldn't save the setup: ", "Nie udało się zapisać zestawu: "};
constexpr Text couldNotRename{"Couldn't rename the setup: ",
                              "Nie udało się zmienić nazwy zestawu: "};
constexpr Text couldNotDelete{"Couldn't delete the setup: ", "Nie udało się usunąć zestawu: "};
constexpr Text renameTitle{"Rename setup ", "Zmień nazwę zestawu "};
constexpr Text renameButton{"Rename", "Zmień"};
constexpr Text deleteStart{"Delete setup ", "Usunąć zestaw "};
constexpr Text openQuote{" “", " „"};
constexpr Text deleteEnd{"”?", "”?"};
constexpr Text deleteInfo{
    "The instruments on screen stay as they are – only the saved setup is deleted.",
    "Instrumenty na ekranie zostaną bez zmian – usuwany jest tylko zapisany zestaw."};
constexpr Text deleteButton{"Delete", "Usuń"};
constexpr Text cancelButton{"Cancel", "Anuluj"};
constexpr Text damagedSetup{"The setup file is damaged and cannot be read.",
                            "Plik zestawu jest uszkodzony i nie da się go odczytać."};
constexpr Text oversizedSetup{"The setup file is too large to be a setup.",
                              "Plik zestawu jest zbyt duży jak na zestaw."};
constexpr Text couldNotKeepDamaged{"the damaged file could not be moved aside",
                                   "nie udało się odłożyć uszkodzonego pliku"};

std::string trimmed(const std::string& text) {
    const char* space = " \t\n\r\v\f";
    auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

} // namespace

void TessiroManager::readSetupPlaces() {
    std::array<std::optional<std::string>, 10> names, damage;
    auto places = tessiro::readSetupPlaces(stateFolder());
    for (size_t i = 0; i < places.size(); ++i) {
        names[i] = std::move(places[i].name);
        if (places[i].damage == SetupDamage::unreadable) damage[i] = damagedSetup.str();
        if (places[i].damage == SetupDamage::tooLarge) damage[i] = oversizedSetup.str();
    }
    setupDamage.set(damage);
    setupNames.set(names);
}

void TessiroManager::markSetupModified() {
    if (!activeSetup.get() || applyingSetup || setupModified) return;
    setupModified.set(true);
}

std::optional<std::string> TessiroManager::askName(const std::string& title,
                                                   const std::string& info,
                                                   const std::string& defaultName,
                                                   const std::string& button) {
    auto answer = platform_.dialogs.askName(title, info, defaultName, button, cancelButton);
    if (!answer) return {};
    std::string text = trimmed(*answer);
    return text.empty() ? defaultName : text;
}

void TessiroManager::clickSetup(int index) {
    if (index < 0 || index > 9) return;
    selectedSetup.set(index);
    // A damaged place is tried too, so that the click says it cannot be read.
    if (setupNames.get()[size_t(index)] || setupDamage.get()[size_t(index)]) loadSetup(index);
}

void TessiroManager::loadSetup(int index) {
    if (index < 0 || index > 9) return;
    auto setup = readSetup(stateFolder(), index);
    if (!setup) {
        statusMessage.set(couldNotReadSetup.str() + std::to_string(index + 1));
        return;
    }
    applyingSetup = true;
    for (auto& s : slots_) {
        const size_t i = size_t(s->id);
        SlotConfig config;
        config.channel = s->id + 1;
        std::optional<PlistDictionary> state;
        if (i < setup->slots.size()) {
            config = setup->slots[i].config;
            state = setup->slots[i].state;
        }
        const bool samePlugin = isRunning && s->unit && s->pluginID.get() == config.pluginID &&
                                s->ownProcess.get() == config.ownProcess;

        s->suppressCallbacks = true;
        s->setPluginID(config.pluginID);
        s->setChannel(config.channel);
        s->setGainDb(config.gainDb);
        s->setMuted(config.muted);
        s->setSourceUID(config.sourceUID);
        s->setExtDeviceUID(config.extDeviceUID);
        s->setExtChannels({config.extFirst.value_or(0), config.extStereo.value_or(true)});
        s->setMidiOutUID(config.midiOutUID);
        s->setOwnProcess(config.ownProcess);
        s->suppressCallbacks = false;

        s->applyGain();
        s->savedState = state;
        if (!isRunning) {
            s->status.set(s->pluginID.get().empty() ? SlotStatus::empty() : SlotStatus::idle());
        } else if (samePlugin && s->unit) {
            // Only the sound changes: the running instance stays, the other slots play on.
            if (state) {
                auto unit = s->unit;
                engine_->withSlotPaused(s->id, [&] { unit->setFullState(*state); });
            }
        } else {
            load(*s);
        }
    }
    applyingSetup = false;
    rebuildMIDIRoutes();
    saveConfig();
    saveStatesToDisk();

    activeSetup.set(index);
    selectedSetup.set(index);
    setupModified.set(false);
    platform_.preferences.setInt("activeSetup", index);
    statusMessage.set(setupWord.str() + std::to_string(index + 1) + ": " + setup->name +
                      (isRunning ? std::string() : clickStart.str()));
}

void TessiroManager::saveSelectedSetup() {
    const int i = selectedSetup;
    const std::string n = std::to_string(i + 1);
    const auto& existing = setupNames.get()[size_t(i)];
    std::string info =
        existing ? replaceInfoStart.str() + *existing + replaceInfoEnd.str() : saveInfo.str();
    auto name = askName(saveSetupTitle.str() + n, info, existing ? *existing : setupWord.str() + n,
                        saveButton);
    if (!name) return;

    SetupFile setup{*name, {}};
    for (auto& s : slots_) {
        SetupSlot entry{s->config(), {}};
        if (s->unit) entry.state = captureState(*s);
        if (!entry.state) entry.state = s->savedState;
        setup.slots.push_back(std::move(entry));
    }

    std::error_code ec;
    std::filesystem::create_directories(setupFolder(stateFolder()), ec);
    if (ec) {
        statusMessage.set(couldNotSave.str() + ec.message());
        return;
    }
    // What a musician had stays on disk, even when it could not be read.
    if (setupDamage.get()[size_t(i)] && !setFileAside(setupFile(stateFolder(), i))) {
        statusMessage.set(couldNotSave.str() + couldNotKeepDamaged.str());
        return;
    }
    if (!writeFileAtomically(setupFile(stateFolder(), i), encodeSetupFile(setup))) {
        statusMessage.set(couldNotSave.str() + std::generic_category().message(errno));
        return;
    }
    auto damage = setupDamage.get();
    damage[size_t(i)].reset();
    setupDamage.set(damage);
    auto names = setupNames.get();
    names[size_t(i)] = *name;
    setupNames.set(names);
    activeSetup.set(i);
    setupModified.set(false);
    platform_.preferences.setInt("activeSetup", i);
    statusMessage.set(savedSetup.str() + n + ": " + *name);
}

void TessiroManager::renameSelectedSetup() {
    const int i = selectedSetup;
    auto setup = readSetup(stateFolder(), i);
    if (!setup) return;
    auto name = askName(renameTitle.str() + std::to_string(i + 1), "", setup->name, renameButton);
    if (!name) return;
    setup->name = *name;
    if (!writeFileAtomically(setupFile(stateFolder(), i), encodeSetupFile(*setup))) {
        statusMessage.set(couldNotRename.str() + std::generic_category().message(errno));
        return;
    }
    auto names = setupNames.get();
    names[size_t(i)] = *name;
    setupNames.set(names);
}

void TessiroManager::clearSelectedSetup() {
    const int i = selectedSetup;
    const auto name = setupNames.get()[size_t(i)];
    if (!name) return;
    int answer = platform_.dialogs.alert(deleteStart.str() + std::to_string(i + 1) +
                                             openQuote.str() + *name + deleteEnd.str(),
                                         deleteInfo, {deleteButton, cancelButton});
    if (answer != 0) return;
    std::error_code ec;
    std::filesystem::remove(setupFile(stateFolder(), i), ec);
    if (ec) {
        statusMessage.set(couldNotDelete.str() + ec.message());
        return;
    }
    auto names = setupNames.get();
    names[size_t(i)].reset();
    setupNames.set(names);
    if (activeSetup.get() == i) {
        activeSetup.set(std::nullopt);
        setupModified.set(false);
        platform_.preferences.remove("activeSetup");
    }
}

} // namespace tessiro
