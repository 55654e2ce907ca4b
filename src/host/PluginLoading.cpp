// TessiroManager: putting instruments into the graph and taking them out, and their sounds.
#include "audio/AudioEngine.h"
#include "host/HostTexts.h"
#include "host/StateFiles.h"
#include "host/TessiroManager.h"
#include "platform/AudioSystem.h"
#include "platform/Preferences.h"
#include "platform/SharedTypes.h"
#include "recording/SessionRecorder.h"
#include "util/AtomicFile.h"
#include "util/Diagnostics.h"
#include "util/PlistCodec.h"

#include <charconv>
#include <system_error>

namespace tessiro {

namespace {

// 44100 -> "44100.0", 44100.5 -> "44100.5".
std::string rateText(double rate) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rate);
    std::string text = ec == std::errc() ? std::string(buf, end) : std::string("0");
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string slotLabel(const InstrumentSlot& slot) {
    return "Slot " + std::to_string(slot.id + 1);
}

} // namespace

std::filesystem::path TessiroManager::stateFile(int id) const {
    return tessiro::stateFile(stateFolder(), id);
}

void TessiroManager::setSlotGain(int id, float db) {
    if (engine_) engine_->setGainDb(id, db);
}

std::optional<PlistDictionary> TessiroManager::captureState(InstrumentSlot& slot) {
    // Saving may overlap rendering, so a setup saved mid-performance does not interrupt the sound.
    return slot.unit ? slot.unit->fullState() : std::nullopt;
}

void TessiroManager::load(InstrumentSlot& slot) {
    unload(slot, false);
    if (!isRunning) return;
    const std::string& id = slot.pluginID;
    if (id.empty()) {
        slot.status.set(SlotStatus::empty());
        return;
    }
    if (id == extInPluginID) {
        // EXT IN capture comes with its own work; until then the slot says why it is silent.
        slot.status.set(SlotStatus::failed(texts::extInNotAvailable));
        return;
    }
    const auto& list = plugins.get();
    auto info = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.id == id; });
    if (info == list.end()) {
        slot.status.set(SlotStatus::failed(texts::pluginNotAvailable));
        return;
    }
    std::int64_t token = ++slot.loadToken;
    slot.status.set(SlotStatus::loading());
    bool outOfProcess =
        (isSandboxed() && !info->sandboxSafe) || slot.ownProcess.get() || allInOwnProcess();
    instantiate(*info, slot, outOfProcess, token);
}

void TessiroManager::instantiate(const PluginInfo& info, InstrumentSlot& slot, bool outOfProcess,
                                 std::int64_t token, std::optional<std::string> inProcessError) {
    std::weak_ptr<int> life = life_;
    MainLoop& loop = platform_.mainLoop;
    int slotId = slot.id;
    double rate = engine_ ? engine_->sampleRate() : deviceSampleRate(selectedOutputID);
    platform_.plugins.instantiate(
        info.componentDescription, outOfProcess, rate,
        [this, life, &loop, slotId, info, outOfProcess, token, inProcessError](
            std::unique_ptr<PluginInstance> created, std::optional<std::string> error) {
            // Any thread: only hand the result to the main thread.
            std::shared_ptr<PluginInstance> unit(std::move(created));
            loop.post([this, life, slotId, info, outOfProcess, token, unit, error, inProcessError] {
                if (!life.lock()) return;
                InstrumentSlot& s = this->slot(slotId);
                if (token != s.loadToken || !isRunning) return;
                if (unit) {
                    attach(unit, s, info.name, outOfProcess);
                } else if (outOfProcess) {
                    std::string text = error ? *error : texts::couldNotLoad.str();
                    // The user needs the first reason too, not only that the retry failed.
                    if (inProcessError && *inProcessError != text) {
                        text = *inProcessError + " – " + text;
                    }
                    s.status.set(SlotStatus::failed(text));
                    diagnostic(slotLabel(s) + ": błąd ładowania " +
                               (error ? *error : std::string("(brak opisu błędu)")));
                } else {
                    diagnostic(slotLabel(s) + ": w procesie się nie udało, próba poza procesem…");
                    instantiate(info, s, true, token, error);
                }
            });
        });
}

void TessiroManager::attach(std::shared_ptr<PluginInstance> unit, InstrumentSlot& slot,
                            const std::string& name, bool outOfProcess) {
    if (!engine_) return;
    unit->setMaximumFramesToRender(4096);
    transport_.connect(*unit);
    if (slot.savedState) unit->setFullState(*slot.savedState);
    double rate = deviceSampleRate(selectedOutputID);
    if (unit->outputBusCount() > 0 && !unit->setOutputFormat(rate, 2)) {
        diagnostic(slotLabel(slot) + ": wtyczka nie przyjęła " + rateText(rate) +
                   " Hz – mikser przeliczy");
    }
    engine_->attach(slot.id, unit);
    crashRecovery_.watch(slot, unit);
    slot.unit = unit;
    slot.gainNode = true;
    slot.applyGain();
    slot.loadedName.set(name);
    recorder_->updateName(slot.id, name);
    slot.status.set(SlotStatus::running());
    rebuildMIDIRoutes();
    diagnostic(slotLabel(slot) + ": " + name + (outOfProcess ? " (osobny proces)" : ""));
}

void TessiroManager::unload(InstrumentSlot& slot, bool saveState) {
    if (slot.hold) {
        slot.setHold(false);
        // The render thread releases the held notes at its next cycle, through the routes that
        // still lead to this instrument: let that cycle run before the routes change.
        if (engine_ && engine_->isAttached(slot.id)) engine_->waitForCycle(0.05);
    }
    ++slot.loadToken;
    if (slot.unit) {
        if (saveState) slot.savedState = captureState(slot);
        slot.unit.reset();
        slot.gainNode = false;
        rebuildMIDIRoutes();
        if (engine_) engine_->detach(slot.id);
    } else if (slot.extNode) {
        slot.extNode.reset();
        slot.gainNode = false;
        rebuildMIDIRoutes();
        if (engine_) engine_->detach(slot.id);
    }
    slot.loadedName.set("");
    slot.meter.level.set(0);
    slot.meter.clipping.set(false);
    slot.status.set(slot.pluginID.get().empty() ? SlotStatus::empty() : SlotStatus::idle());
    std::lock_guard guard(lock_);
    peaks_[size_t(slot.id)] = 0;
}

void TessiroManager::slotPluginChanged(InstrumentSlot& slot) {
    markSetupModified();
    removeStateFile(slot.id);
    saveConfig();
    if (isRunning) {
        load(slot);
    } else {
        slot.status.set(slot.pluginID.get().empty() ? SlotStatus::empty() : SlotStatus::idle());
    }
}

void TessiroManager::slotProcessChanged(InstrumentSlot& slot) {
    markSetupModified();
    saveConfig();
    if (!isRunning || slot.pluginID.get().empty() || slot.pluginID.get() == extInPluginID) return;
    if (slot.unit) slot.savedState = captureState(slot);
    load(slot);
}

bool TessiroManager::allInOwnProcess() const {
    return platform_.preferences.boolean(allInOwnProcessKey);
}

void TessiroManager::setAllInOwnProcess(bool on) {
    if (on == allInOwnProcess()) return;
    platform_.preferences.setBool(allInOwnProcessKey, on);
    if (!isRunning) return;
    for (auto& s : slots_) {
        if (!s->unit || s->ownProcess.get()) continue;
        s->savedState = captureState(*s);
        load(*s);
    }
}

void TessiroManager::removeStateFile(int id) {
    tessiro::removeStateFile(stateFolder(), id);
}

void TessiroManager::saveStatesToDisk() {
    std::error_code ec;
    std::filesystem::create_directories(stateFolder(), ec);
    for (auto& s : slots_) {
        std::optional<Bytes> bytes;
        if (s->savedState) bytes = encodeBinaryPlist(PlistValue(*s->savedState));
        if (bytes) {
            writeFileAtomically(stateFile(s->id), *bytes);
        } else {
            removeStateFile(s->id);
        }
    }
}

void TessiroManager::loadStatesFromDisk() {
    for (auto& s : slots_) {
        if (s->pluginID.get().empty()) continue;
        if (auto dict = loadStateFile(stateFolder(), s->id)) s->savedState = std::move(*dict);
    }
}

} // namespace tessiro
