/*
 * Changes a running instance's sound with as little interruption as the plug-in allows. restore
 * asks hasSound whether there is anything to do, prepares the new state, applies it directly or
 * between render cycles, and then calls remember, which gives the next comparison its basis.
 */
#include "host/SoundRestore.h"

#include "audio/AudioEngine.h"
#include "host/EngineLifecycle.h"
#include "host/InstrumentSlot.h"
#include "platform/PluginHost.h"
#include "util/Diagnostics.h"

#include <cmath>
#include <string>

namespace tessiro {

SoundRestore::SoundRestore(EngineLifecycle& lifecycle) : lifecycle_(lifecycle) {}

void SoundRestore::remember(int slot, const std::shared_ptr<PluginInstance>& instance,
                            const PlistDictionary& state) {
    if (slot < 0 || slot >= slotCount || !instance) return;
    // The edit count is stored with the state, so a count that has moved on makes the record stale
    // even for the same instance.
    known_[std::size_t(slot)] = {instance, instance->soundEdits(), state};
}

bool SoundRestore::hasSound(const InstrumentSlot& slot, const PlistDictionary& state) const {
    if (slot.id < 0 || slot.id >= slotCount || !slot.unit()) return false;
    const Known& known = known_[std::size_t(slot.id)];
    // An expired weak pointer locks to null, and unit() is known to be set here, so the record of
    // a destroyed instance cannot match.
    return known.instance.lock() == slot.unit() && known.edits == slot.unit()->soundEdits() &&
           known.state == state;
}

SoundRestore::Outcome SoundRestore::restore(InstrumentSlot& slot, const PlistDictionary& state) {
    std::shared_ptr<PluginInstance> unit = slot.unit();
    if (!unit) return Outcome::refused;
    if (hasSound(slot, state)) return Outcome::unchanged;
    // Parsed while the slot plays on: the parse may wait for another slot's loading.
    auto apply = unit->prepareFullState(state);
    AudioEngine* engine = lifecycle_.engine();
    if (unit->restoresWhileRendering() || !engine) {
        apply();
    } else {
        auto result = engine->runBetweenCycles(slot.id, apply);
        if (!result.ran) {
            // With an empty record hasSound answers false, so the next restore tries again even
            // with the same state.
            known_[std::size_t(slot.id)] = {};
            return Outcome::refused;
        }
        // The time is rounded to whole milliseconds: 0.0123 seconds is logged as 12 ms.
        if (result.missedCycles > 0) {
            diagnostic("Slot " + std::to_string(slot.id + 1) + ": zmiana brzmienia trwała " +
                       std::to_string(std::lround(result.seconds * 1000)) +
                       " ms, pominięte cykle: " + std::to_string(result.missedCycles));
        }
    }
    remember(slot.id, unit, state);
    return Outcome::applied;
}

} // namespace tessiro
