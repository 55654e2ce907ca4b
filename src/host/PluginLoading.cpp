/*
 * Loads each slot's plug-in into the engine and takes it out again, carrying its sound across.
 * load() empties the slot, takes a load token and calls instantiate(), whose result comes back
 * through the main loop to attach(), which runs prepare(), puts the instance into the engine and
 * finishes with adopt(). A result counts only while its token is still the slot's current one. The
 * sound travels as the slot's saved state: captured from a running instance, given to the next one
 * in prepare(), and written to or read from the state folder separately.
 */
#include "host/PluginLoading.h"

#include "audio/AudioEngine.h"
#include "host/Catalogue.h"
#include "host/CrashRecovery.h"
#include "host/EngineLifecycle.h"
#include "host/ExtLoading.h"
#include "host/HostTexts.h"
#include "host/MidiEndpoints.h"
#include "host/StateFiles.h"
#include "platform/AudioSystem.h"
#include "platform/Platform.h"
#include "platform/PluginHost.h"
#include "platform/PluginTexts.h"
#include "platform/Preferences.h"
#include "platform/SharedTypes.h"
#include "transport/TransportClock.h"
#include "util/AtomicFile.h"
#include "util/Diagnostics.h"
#include "util/PlistCodec.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace tessiro {

namespace {

// 44100 -> "44100.0", 44100.5 -> "44100.5".
std::string rateText(double rate) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rate);
    std::string text = ec == std::errc() ? std::string(buf, end) : std::string("0");
    // The shortest form may use an exponent, as 100000 does with "1e+05"; the check for 'e' keeps
    // ".0" from being added to that.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string slotLabel(const InstrumentSlot& slot) {
    return "Slot " + std::to_string(slot.id + 1);
}

} // namespace

// tails_ asks for the engine through a callback each time, since engine() can be null while the
// host is stopped.
PluginLoading::PluginLoading(const Platform& platform, const Slots& slots,
                             const Catalogue& catalogue, EngineLifecycle& lifecycle,
                             MidiEndpoints& midi, TransportClock& transport, ExtLoading& ext,
                             CrashRecovery& crashRecovery)
    : platform_(platform), slots_(slots), catalogue_(catalogue), lifecycle_(lifecycle), midi_(midi),
      transport_(transport), ext_(ext), crashRecovery_(crashRecovery), sounds_(lifecycle),
      tails_(platform_.mainLoop, platform_.preferences, midi_.router(),
             [&lifecycle] { return lifecycle.engine(); }),
      bufferSizeWatch_(lifecycle_.changed.connect([this] { tellNominalFrames(); })) {}

std::uint32_t PluginLoading::nominalFrames() const {
    const int frames = lifecycle_.actualBufferSize();
    // When no buffer size is known yet (0 or less), the maximum stands in; the result stays
    // between 1 and that maximum.
    return std::clamp<std::uint32_t>(frames > 0 ? std::uint32_t(frames) : maximumFramesToRender, 1,
                                     maximumFramesToRender);
}

void PluginLoading::tellNominalFrames() {
    const std::uint32_t frames = nominalFrames();
    // The signal can fire without a new buffer size; stopping here avoids pausing every slot for
    // nothing.
    if (frames == toldNominalFrames_) return;
    toldNominalFrames_ = frames;
    platform_.plugins.setNominalFramesToRender(frames);
    AudioEngine* engine = lifecycle_.engine();
    if (!engine) return;
    for (auto& s : slots_) {
        if (auto unit = s->unit(); unit && engine->isAttached(s->id)) {
            // The slot is paused so that the length does not change in the middle of a render.
            engine->withSlotPaused(s->id, [&] { unit->setNominalFramesToRender(frames); });
        }
    }
}

const std::filesystem::path& PluginLoading::stateFolder() const {
    return platform_.stateFolder;
}

std::filesystem::path PluginLoading::stateFile(int id) const {
    return tessiro::stateFile(stateFolder(), id);
}

void PluginLoading::loadAll() {
    for (auto& s : slots_) {
        if (!s->pluginID.get().empty()) load(*s);
    }
}

void PluginLoading::unloadAll() {
    for (auto& s : slots_)
        unload(*s, true);
    tails_.clear();
    // Written last, because each unload above first captures its instance's sound into the slot.
    saveStatesToDisk();
}

std::optional<PlistDictionary> PluginLoading::captureState(InstrumentSlot& slot) {
    return captureState(slot, {slotFilesFolder(slot.id), false});
}

std::optional<PlistDictionary> PluginLoading::captureState(InstrumentSlot& slot,
                                                           const StateFilesFolder& files) {
    // Saving may overlap rendering, so a setup saved mid-performance does not interrupt the sound.
    if (!slot.unit()) return std::nullopt;
    auto state = slot.unit()->fullStateWithFiles(files);
    // Records which sound this instance now has, so that a later restore can compare against it.
    if (state) sounds_.remember(slot.id, slot.unit(), *state);
    return state;
}

void PluginLoading::load(InstrumentSlot& slot) {
    // Unloads without saving, so the slot's saved state stays as it is and attach() gives it to
    // the new instance. A caller that wants to keep the present sound must capture it first.
    unload(slot, false);
    if (!lifecycle_.isRunning) return;
    const std::string& id = slot.pluginID;
    if (id.empty()) {
        slot.setStatus(SlotStatus::empty());
        return;
    }
    // EXT IN is not in the catalogue, so it is taken aside before the lookup, which would report
    // it as unavailable.
    if (id == extInPluginID) {
        ext_.load(slot);
        return;
    }
    const auto& list = catalogue_.plugins.get();
    auto info = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.id == id; });
    if (info == list.end()) {
        slot.setStatus(SlotStatus::failed(pluginTexts::pluginNotAvailable));
        return;
    }
    // Choosing another plug-in while this one loads takes further tokens, so the late result of
    // this load no longer matches and is dropped.
    std::int64_t token = slot.nextLoadToken();
    slot.setStatus(SlotStatus::loading());
    instantiate(*info, slot, runsOutOfProcess(*info, slot.ownProcess), token);
}

// Makes at most two attempts: a failure in this process leads to one more try out of process, with
// the first error passed along in inProcessError. A failure out of process is final.
void PluginLoading::instantiate(const PluginInfo& info, InstrumentSlot& slot, bool outOfProcess,
                                std::int64_t token, std::optional<std::string> inProcessError) {
    std::weak_ptr<int> life = life_.token();
    MainLoop& loop = platform_.mainLoop;
    int slotId = slot.id;
    AudioEngine* engine = lifecycle_.engine();
    double rate = engine ? engine->sampleRate() : lifecycle_.outputSampleRate();
    // Told before the instance is created, so that it starts with the present cycle length.
    toldNominalFrames_ = nominalFrames();
    platform_.plugins.setNominalFramesToRender(toldNominalFrames_);
    platform_.plugins.instantiate(
        info.componentDescription, outOfProcess, rate,
        [this, life, &loop, slotId, info, outOfProcess, token, inProcessError](
            std::unique_ptr<PluginInstance> created, std::optional<std::string> error) {
            // Any thread: only hand the result to the main thread. Moved, so the task holds the
            // one reference and the instance dies on the main thread even when nobody wants it.
            loop.post([this, life, slotId, info, outOfProcess, token,
                       unit = std::shared_ptr<PluginInstance>(std::move(created)), error,
                       inProcessError] {
                // Must come first: if this object is gone, `this` and everything reached through
                // it are invalid.
                if (!life.lock()) return;
                InstrumentSlot& s = *slots_[size_t(slotId)];
                // The slot may have been unloaded or given another plug-in in the meantime, or the
                // engine stopped; the instance is then released with this task.
                if (token != s.loadToken() || !lifecycle_.isRunning) return;
                if (unit) {
                    attach(unit, s, info.name, outOfProcess);
                } else if (outOfProcess) {
                    // `text` goes to the slot's status and `line` to the log; they differ in what
                    // they say when the plug-in gave no reason. Equal reasons from both attempts
                    // are shown once.
                    std::string text = error ? *error : pluginTexts::couldNotLoad.str();
                    std::string line = error ? *error : std::string("(brak opisu błędu)");
                    // The user needs the first reason too, not only that the retry failed.
                    if (inProcessError && *inProcessError != text) {
                        text = *inProcessError + " – " + text;
                    }
                    if (inProcessError && *inProcessError != line) {
                        line = *inProcessError + " – " + line;
                    }
                    s.setStatus(SlotStatus::failed(text));
                    diagnostic(slotLabel(s) + ": błąd ładowania " + line);
                } else {
                    diagnostic(slotLabel(s) + ": w procesie się nie udało, próba poza procesem…");
                    // The retry keeps the same token, so it too is dropped if the slot changes
                    // before it ends.
                    instantiate(info, s, true, token, error);
                }
            });
        });
}

void PluginLoading::attach(std::shared_ptr<PluginInstance> unit, InstrumentSlot& slot,
                           const std::string& name, bool outOfProcess) {
    AudioEngine* engine = lifecycle_.engine();
    if (!engine) return;
    // The sound and format are set before the engine can render the instance; attaching first
    // would let it be heard in its default state.
    prepare(*unit, slot, slot.savedState());
    if (slot.savedState()) sounds_.remember(slot.id, unit, *slot.savedState());
    engine->attach(slot.id, unit, slot.effectiveGainDb());
    adopt(std::move(unit), slot, name, outOfProcess);
}

void PluginLoading::prepare(PluginInstance& unit, const InstrumentSlot& slot,
                            const std::optional<PlistDictionary>& state) {
    unit.setMaximumFramesToRender(maximumFramesToRender);
    unit.setNominalFramesToRender(nominalFrames());
    transport_.connect(unit);
    if (state) unit.setFullState(*state);
    double rate = lifecycle_.outputSampleRate();
    // A refusal does not stop the load: the instance keeps its own format and the mixer converts.
    // One without output buses is not asked.
    if (unit.outputBusCount() > 0 && !unit.setOutputFormat(rate, 2)) {
        diagnostic(slotLabel(slot) + ": wtyczka nie przyjęła " + rateText(rate) +
                   " Hz – mikser przeliczy");
    }
}

void PluginLoading::adopt(std::shared_ptr<PluginInstance> unit, InstrumentSlot& slot,
                          const std::string& name, bool outOfProcess) {
    crashRecovery_.watch(slot, unit);
    slot.setUnit(unit);
    lifecycle_.applyGain(slot);
    slot.setLoadedName(name);
    slot.setStatus(SlotStatus::running());
    // Comes after setUnit, since the routes are built from what the slots hold.
    midi_.rebuildMIDIRoutes();
    diagnostic(slotLabel(slot) + ": " + name + (outOfProcess ? " (osobny proces)" : ""));
}

void PluginLoading::releaseHold(InstrumentSlot& slot) {
    // With no hold there is nothing to let go, so the unload does not wait for a cycle.
    if (!slot.hold) return;
    slot.setHold(false);
    // The render thread releases the held notes at its next cycle, through the routes that
    // still lead to this instrument: let that cycle run before the routes change.
    AudioEngine* engine = lifecycle_.engine();
    if (engine && engine->isAttached(slot.id)) engine->waitForCycle(0.05);
}

// Unlike unload(), neither saves the sound, nor rebuilds the MIDI routes, nor detaches from the
// engine. The caller must capture the sound beforehand if it is wanted, and put a replacement in
// that place; adopt() then rebuilds the routes.
std::shared_ptr<PluginInstance> PluginLoading::release(InstrumentSlot& slot) {
    if (!slot.unit()) {
        unload(slot, false);
        return nullptr;
    }
    releaseHold(slot);
    // A load still under way for this slot is cancelled by the new token.
    slot.nextLoadToken();
    unloading.emit(slot.id);
    std::shared_ptr<PluginInstance> unit = slot.unit();
    slot.setUnit(nullptr);
    showUnloaded(slot);
    return unit;
}

void PluginLoading::showUnloaded(InstrumentSlot& slot) {
    slot.setLoadedName("");
    slot.meter.level.set(0);
    slot.meter.clipping.set(false);
    slot.setStatus(slot.pluginID.get().empty() ? SlotStatus::empty() : SlotStatus::idle());
    lifecycle_.clearPeak(slot.id);
}

// The order matters: held notes are let go while the routes still lead here, listeners are told
// while the instance exists, and the sound is captured before the slot drops it. Taking a token
// even for an empty slot cancels a load in progress.
void PluginLoading::unload(InstrumentSlot& slot, bool saveState, Ending ending) {
    releaseHold(slot);
    slot.nextLoadToken();
    unloading.emit(slot.id);
    if (slot.unit()) {
        if (saveState) slot.setSavedState(captureState(slot));
        // Prepared while the slot still holds the instance, as the tail is taken from it.
        const bool ringing = ending == Ending::ringOut && tails_.prepare(slot);
        slot.setUnit(nullptr);
        midi_.rebuildMIDIRoutes();
        if (AudioEngine* engine = lifecycle_.engine()) {
            // An instance that cannot ring out, or whose ringing fails to start, is detached at
            // once. Otherwise it stays in the engine for tails_ to finish.
            if (!ringing || !tails_.ringOut(slot.id)) engine->detach(slot.id);
        }
    } else if (slot.extNode()) {
        slot.setExtNode(nullptr);
        midi_.rebuildMIDIRoutes();
        // Detached before ExtLoading cleans up, so the engine has let go of the node by then.
        if (AudioEngine* engine = lifecycle_.engine()) engine->detach(slot.id);
        ext_.unload(slot);
    }
    showUnloaded(slot);
}

void PluginLoading::slotPluginChanged(InstrumentSlot& slot) {
    // The file holds the former plug-in's sound, which must not be read back for the new one.
    removeStateFile(slot.id);
    if (lifecycle_.isRunning) {
        load(slot);
    } else {
        slot.setStatus(slot.pluginID.get().empty() ? SlotStatus::empty() : SlotStatus::idle());
    }
}

void PluginLoading::slotProcessChanged(InstrumentSlot& slot) {
    if (!lifecycle_.isRunning || slot.pluginID.get().empty() ||
        slot.pluginID.get() == extInPluginID)
        return;
    // load() unloads without saving, so the current sound is captured here. With no running
    // instance, the saved state already in the slot is kept.
    if (slot.unit()) slot.setSavedState(captureState(slot));
    load(slot);
}

bool PluginLoading::runsOutOfProcess(const PluginInfo& info, bool ownProcess) const {
    // Any one reason is enough; sandboxSafe matters only when the host itself is sandboxed.
    return (Catalogue::isSandboxed() && !info.sandboxSafe) || ownProcess || allInOwnProcess();
}

bool PluginLoading::allInOwnProcess() const {
    return platform_.preferences.boolean(allInOwnProcessKey);
}

void PluginLoading::setAllInOwnProcess(bool on) {
    if (on == allInOwnProcess()) return;
    // Set before the reloads below, because load() reads the preference to decide where each
    // plug-in runs.
    platform_.preferences.setBool(allInOwnProcessKey, on);
    if (!lifecycle_.isRunning) return;
    for (auto& s : slots_) {
        // A slot with its own choice set runs in its own process either way, so reloading it would
        // only interrupt the sound.
        if (!s->unit() || s->ownProcess.get()) continue;
        s->setSavedState(captureState(*s));
        load(*s);
    }
}

void PluginLoading::removeStateFile(int id) {
    tessiro::removeStateFile(stateFolder(), id);
}

void PluginLoading::saveStatesToDisk() {
    std::error_code ec;
    std::filesystem::create_directories(stateFolder(), ec);
    for (auto& s : slots_) {
        std::optional<Bytes> bytes;
        if (s->savedState()) bytes = encodeBinaryPlist(PlistValue(*s->savedState()));
        if (bytes) {
            writeFileAtomically(stateFile(s->id), *bytes);
        } else {
            // A slot without a sound loses its file, so an old one does not return with the next
            // loadStatesFromDisk().
            removeStateFile(s->id);
        }
    }
}

void PluginLoading::loadStatesFromDisk() {
    for (auto& s : slots_) {
        if (s->pluginID.get().empty()) continue;
        // Only fills the slots: the sound reaches an instance when it is next loaded, so this
        // belongs before loading. Without a readable file the slot's saved state is left as it
        // was.
        if (auto dict = loadStateFile(stateFolder(), s->id)) s->setSavedState(std::move(*dict));
    }
}

} // namespace tessiro
