/*
 * Ties hardware controls to targets in the host and in plug-ins. The mappings list is a merge:
 * host mappings live in the preferences, plug-in mappings in their slots, and rebuild() joins them
 * and publishes the result to the router. takeFromRouter() collects what the router left: a
 * learned control becomes a mapping, and a control event moves a fader or presses a button. For
 * each target in use, follows_ holds the takeover state and the value last applied, so a change
 * made elsewhere can be told from the control's own. Call watchTargets() once after construction,
 * or slot mappings and outside changes go unnoticed.
 */
#include "host/MidiLearn.h"

#include "host/EngineLifecycle.h"
#include "host/Panic.h"
#include "host/ParameterTravel.h"
#include "host/SetupOperations.h"
#include "midi/ControlMappingFormat.h"
#include "midi/MidiRouter.h"
#include "platform/MainLoop.h"
#include "platform/Preferences.h"
#include "setups/SlotConfig.h"

#include <algorithm>
#include <cmath>

namespace tessiro {

namespace {

constexpr const char* preferenceKey = "midiControls";
constexpr int pressThreshold = 64;
// The level slider moves in tenths of a decibel; a fader lands on the same steps.
constexpr float levelStep = 0.1f;

ControlTargetRef masterTarget() {
    return {ControlTarget::masterVolume, 0};
}

ControlTargetRef levelTarget(int slot) {
    return {ControlTarget::slotLevel, slot};
}

bool isParameter(const ControlMapping& m) {
    return m.target.kind == ControlTarget::pluginParameter;
}

// What a parameter reads back may differ a little from what was written.
bool sameValue(float a, float b) {
    // The tolerance grows with the value: 0.000001 up to a magnitude of 1, but 0.001 at 1000,
    // where a float's own steps are coarser.
    return std::fabs(a - b) <= 1e-6f * std::max(1.0f, std::fabs(a));
}

} // namespace

MidiLearn::MidiLearn(Preferences& preferences, MainLoop& mainLoop, MidiRouter& router,
                     const Slots& slots, EngineLifecycle& lifecycle, SetupOperations& setups,
                     Panic& panic)
    : preferences_(preferences), mainLoop_(mainLoop), router_(router), slots_(slots),
      lifecycle_(lifecycle), setups_(setups), panic_(panic) {
    // Only host mappings are restored here; those of the slots join in when watchTargets() calls
    // rebuild().
    if (auto stored = preferences_.string(preferenceKey)) {
        hostMappings_ = decodeControlMappings(*stored);
        mappings.set(hostMappings_);
        router_.publishMappings(mappings.get());
    }
}

void MidiLearn::watchTargets() {
    for (const auto& s : slots_) {
        observers_.push_back(s->gainDb.observe(
            [this, id = s->id](float db) { movedElsewhere(levelTarget(id), db); }));
        observers_.push_back(s->parameterControls.observe([this](const auto&) { rebuild(); }));
    }
    rebuild();
    observers_.push_back(lifecycle_.masterVolume.observe(
        [this](float volume) { movedElsewhere(masterTarget(), volume); }));
    showWaiting();
}

void MidiLearn::startLearning(ControlTargetRef target) {
    router_.takeLearnedControls({}); // controls played before the start do not count
    learning.set(target);
    router_.setControlLearning(true);
}

void MidiLearn::cancelLearning() {
    router_.setControlLearning(false);
    learning.set(std::nullopt);
}

void MidiLearn::forget(ControlTargetRef target) {
    ControlMappings next = mappings.get();
    std::erase_if(next, [&](const ControlMapping& m) { return m.target == target; });
    setMappings(std::move(next));
}

std::optional<ControlSource> MidiLearn::sourceOf(ControlTargetRef target) const {
    for (const ControlMapping& m : mappings.get()) {
        if (m.target == target) return m.source;
    }
    return {};
}

// Changes which MIDI source a mapping listens to, and does nothing for a target without one. If
// the change makes two mappings listen to the very same control, the one edited here stays and the
// other is dropped.
void MidiLearn::setSourceUID(ControlTargetRef target, std::optional<std::int32_t> sourceUID) {
    ControlMappings next = mappings.get();
    const auto it = std::find_if(next.begin(), next.end(),
                                 [&](const ControlMapping& m) { return m.target == target; });
    if (it == next.end()) return;
    it->source.sourceUID = sourceUID;
    // One target per control: another mapping of exactly this source gives way.
    const ControlSource source = it->source;
    std::erase_if(
        next, [&](const ControlMapping& m) { return m.source == source && !(m.target == target); });
    setMappings(std::move(next));
}

// Takes the complete new list and splits it by owner. Preferences are written only when the host
// part changed, and the key is removed when that part is empty. A slot with no entry in the list
// gets an empty set, so leaving a mapping out deletes it.
void MidiLearn::setMappings(ControlMappings next) {
    ControlMappings host;
    std::copy_if(next.begin(), next.end(), std::back_inserter(host),
                 [](const ControlMapping& m) { return !isParameter(m); });
    if (host != hostMappings_) {
        hostMappings_ = std::move(host);
        if (hostMappings_.empty()) {
            preferences_.remove(preferenceKey);
        } else {
            preferences_.setString(preferenceKey, encodeControlMappings(hostMappings_));
        }
    }
    // A plug-in's mappings go with its slot, which stores them with its configuration.
    for (const auto& s : slots_) {
        ParameterControls controls;
        for (const ControlMapping& m : next) {
            if (isParameter(m) && m.target.index == s->id)
                controls.push_back({m.target.parameter, m.source});
        }
        s->setParameterControls(std::move(controls));
    }
    // A change to host mappings alone triggers no slot observer, so this call is what publishes
    // it. If an observer has already rebuilt the same list, it returns early.
    rebuild();
}

void MidiLearn::rebuild() {
    ControlMappings all = hostMappings_;
    for (const auto& s : slots_) {
        for (const ParameterControl& c : s->parameterControls.get())
            all.push_back({c.source, {ControlTarget::pluginParameter, s->id, c.parameter}});
    }
    if (!mappings.set(std::move(all))) return;
    router_.publishMappings(mappings.get());
    // A target that lost its mapping also loses its takeover state, so mapping it again later
    // starts afresh.
    std::erase_if(follows_, [this](const Follow& f) { return !sourceOf(f.target); });
    showWaiting();
}

void MidiLearn::takeFromRouter() {
    router_.takeLearnedControls([this](const ControlSource& source) {
        const auto target = learning.get();
        // Learning may have been cancelled, or completed by an earlier control in this same batch;
        // the rest are then ignored.
        if (!target) return;
        cancelLearning();
        // One control per target and one target per control: the new mapping replaces both.
        ControlMappings next = mappings.get();
        std::erase_if(next, [&](const ControlMapping& m) {
            return m.target == *target || m.source == source;
        });
        // The plug-in may have gone since learning began. Only the local copy has been edited so
        // far, so returning here keeps the old mappings.
        if (target->kind == ControlTarget::pluginParameter && !parameterOf(*target)) return;
        next.push_back({source, *target});
        // The takeover state belonged to the previous control; the new one has to pick the value
        // up for itself.
        std::erase_if(follows_, [&](const Follow& f) { return f.target == *target; });
        setMappings(std::move(next));
    });
    // Events come after the learned controls, so handle() checks them against the updated
    // mappings.
    router_.takeControlEvents([this](const ControlEvent& event) { handle(event); });
    noticeParameterMoves();
}

// Finds or creates the entry for a target. Don't keep the reference across calls that add or erase
// entries, as it may then dangle; handle() may call setValue() while holding one because the entry
// already exists.
MidiLearn::Follow& MidiLearn::followFor(ControlTargetRef target) {
    for (Follow& f : follows_) {
        if (f.target == target) return f;
    }
    follows_.push_back({target, {}, 0, {}});
    return follows_.back();
}

void MidiLearn::handle(const ControlEvent& event) {
    if (!sourceOf(event.target)) return; // forgotten since the router took it
    if (event.target.kind == ControlTarget::pluginParameter && !parameterOf(event.target)) return;
    Follow& follow = followFor(event.target);
    if (isFader(event.target)) {
        const double fader = event.value / 127.0;
        // While the takeover returns no value, the target stays where it is, so a fader standing
        // elsewhere causes no jump.
        if (auto value = follow.takeover.move(fader, valueOf(event.target))) {
            setValue(event.target, *value);
        }
        showWaiting();
        return;
    }
    // A note presses whenever its value is above 0. A controller presses on crossing the threshold
    // upwards: 0, 70, 90 gives one press, at 70, and it must fall below 64 before the next.
    // lastValue starts at 0, so a first event of 127 counts.
    const bool pressed = event.note
                             ? event.value > 0
                             : follow.lastValue < pressThreshold && event.value >= pressThreshold;
    follow.lastValue = event.value;
    if (pressed) press(event.target);
}

PluginEditor* MidiLearn::editorOf(ControlTargetRef target) const {
    if (target.kind != ControlTarget::pluginParameter) return nullptr;
    if (target.index < 0 || std::size_t(target.index) >= slots_.size()) return nullptr;
    const auto& unit = slots_[std::size_t(target.index)]->unit();
    return unit ? unit->editor() : nullptr;
}

// Empty when the slot has no plug-in, its plug-in has no editor, or no parameter has that index. A
// result therefore means editorOf() is not null, which callers rely on when they use it unchecked.
std::optional<ParameterInfo> MidiLearn::parameterOf(ControlTargetRef target) const {
    PluginEditor* editor = editorOf(target);
    if (!editor) return {};
    for (ParameterInfo& p : editor->parameters()) {
        if (p.index == target.parameter) return std::move(p);
    }
    return {};
}

// A toggle parameter is handled as a button. A parameter that can't be found is no fader either,
// so showWaiting() leaves it out.
bool MidiLearn::isFader(ControlTargetRef target) const {
    if (target.kind != ControlTarget::pluginParameter) return target.continuous();
    auto parameter = parameterOf(target);
    return parameter && !parameter->toggle;
}

// Parameters have no observer here, so their values are compared with the last applied one after
// each take from the router. A difference, or a missing editor, releases the takeover.
void MidiLearn::noticeParameterMoves() {
    bool moved = false;
    for (Follow& f : follows_) {
        if (f.target.kind != ControlTarget::pluginParameter || !f.applied) continue;
        PluginEditor* editor = editorOf(f.target);
        if (editor && sameValue(editor->parameterValue(f.target.parameter), *f.applied)) continue;
        f.takeover.release();
        f.applied.reset();
        moved = true;
    }
    if (moved) showWaiting();
}

// Gives the target's position as a fraction, the same scale as the fader's. A level halfway
// between the minimum and maximum gain gives 0.5; a target without a position gives 0.
double MidiLearn::valueOf(ControlTargetRef target) const {
    if (auto parameter = parameterOf(target)) {
        return ParameterTravel::share(*parameter,
                                      editorOf(target)->parameterValue(parameter->index));
    }
    if (target.kind == ControlTarget::masterVolume) return lifecycle_.masterVolume.get();
    if (target.kind != ControlTarget::slotLevel) return 0;
    const float db = slots_.at(std::size_t(target.index))->gainDb.get();
    return std::clamp((db - minimumGainDb) / (maximumGainDb - minimumGainDb), 0.0f, 1.0f);
}

void MidiLearn::setValue(ControlTargetRef target, double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    Follow& follow = followFor(target);
    if (auto parameter = parameterOf(target)) {
        // As the editor's slider would: reaches the plug-in at the start of its next cycle.
        PluginEditor* editor = editorOf(target);
        const float value = ParameterTravel::valueAt(*parameter, fraction);
        // Writing only a real difference keeps a control that repeats its value from marking the
        // setup as modified.
        if (!sameValue(value, editor->parameterValue(parameter->index))) {
            editor->setParameter(parameter->index, value);
            setups_.markSetupModified();
        }
        // Stores what the editor reports rather than what was asked for, since
        // noticeParameterMoves() compares against that reading.
        follow.applied = editor->parameterValue(parameter->index);
    } else if (target.kind == ControlTarget::masterVolume) {
        const auto volume = float(fraction);
        // Set before the volume itself: the observer calls movedElsewhere(), which would otherwise
        // take this change for someone else's and release the takeover.
        follow.applied = volume;
        lifecycle_.setMasterVolume(volume);
    } else if (target.kind == ControlTarget::slotLevel) {
        // Rounds to the slider's steps: a raw -12.34 dB becomes -123 steps, which is -12.3 dB.
        const float db =
            std::round(float(minimumGainDb + fraction * (maximumGainDb - minimumGainDb)) /
                       levelStep) *
            levelStep;
        // Stored after rounding and before the setter, for the same reason as the volume;
        // movedElsewhere() compares exactly, so it must be the very value passed on.
        follow.applied = db;
        slots_.at(std::size_t(target.index))->setGainDb(db);
    }
}

// Releases the takeover when the new value isn't the one the control applied last. An entry that
// has applied nothing yet counts as different too.
void MidiLearn::movedElsewhere(ControlTargetRef target, float value) {
    for (Follow& f : follows_) {
        if (f.target == target && f.applied != value) {
            f.takeover.release();
            f.applied.reset();
        }
    }
    showWaiting();
}

// Lists the mapped faders whose control doesn't yet steer its target. One without an entry in
// follows_ hasn't been moved since it was mapped, so it waits as well.
void MidiLearn::showWaiting() {
    std::vector<ControlTargetRef> list;
    for (const ControlMapping& m : mappings.get()) {
        if (!isFader(m.target)) continue;
        const auto f = std::find_if(follows_.begin(), follows_.end(),
                                    [&](const Follow& x) { return x.target == m.target; });
        if (f == follows_.end() || f->takeover.waiting()) list.push_back(m.target);
    }
    waiting.set(std::move(list));
}

// Posted, as a click would come: a drain may run in the middle of stopping the engine.
void MidiLearn::press(ControlTargetRef target) {
    // State is read when the posted call runs, not when the button was pressed, so two quick
    // presses on mute toggle it twice. The binding to life_ guards against this object being gone
    // by then.
    mainLoop_.post(life_.weakly([this, target] {
        switch (target.kind) {
        case ControlTarget::slotMute: {
            InstrumentSlot& slot = *slots_.at(std::size_t(target.index));
            slot.setMuted(!slot.muted.get());
            break;
        }
        case ControlTarget::slotHold: {
            InstrumentSlot& slot = *slots_.at(std::size_t(target.index));
            slot.setHold(!slot.hold.get());
            break;
        }
        case ControlTarget::setup:
            // A setup position without a name is ignored.
            if (setups_.setupNames.get()[std::size_t(target.index)]) {
                setups_.clickSetup(target.index);
            }
            break;
        case ControlTarget::startStop:
            if (lifecycle_.isRunning.get()) {
                lifecycle_.stop();
            } else {
                lifecycle_.start();
            }
            break;
        case ControlTarget::panic:
            panic_.trigger();
            break;
        case ControlTarget::pluginParameter:
            // Looked up again because the plug-in may have been unloaded since the press. A share
            // above 0.5 counts as on: 0.7 goes to 0, while exactly 0.5 goes to 1.
            if (auto parameter = parameterOf(target)) {
                const bool on = ParameterTravel::share(*parameter, editorOf(target)->parameterValue(
                                                                       parameter->index)) > 0.5;
                setValue(target, on ? 0.0 : 1.0);
            }
            break;
        case ControlTarget::slotLevel:
        case ControlTarget::masterVolume:
            break;
        }
    }));
}

} // namespace tessiro
