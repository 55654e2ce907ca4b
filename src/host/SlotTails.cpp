/*
 * Keeps the MIDI routes of instruments that ring out after leaving their slot, and drops each when
 * the engine reports its tail ended. The caller works in two steps: prepare copies the route while
 * the slot still has it, then ringOut hands the instrument to the engine and starts the timer that
 * runs sweep. After a change to tails_, publish gives the router the whole list again.
 */
#include "host/SlotTails.h"

#include "audio/AudioEngine.h"
#include "audio/RenderPlan.h"
#include "host/InstrumentSlot.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tessiro {

namespace {

// Often enough that an ended tail's memory goes soon; the sound never waits for it.
constexpr double sweepInterval = 0.05;

} // namespace

SlotTails::SlotTails(MainLoop& loop, Preferences& prefs, MidiRouter& router,
                     std::function<AudioEngine*()> engine)
    : loop_(loop), prefs_(prefs), router_(router), engine_(std::move(engine)) {}

SlotTails::~SlotTails() {
    if (sweepTimer_) loop_.cancel(sweepTimer_);
}

double SlotTails::limitSeconds() const {
    auto seconds = prefs_.finiteNumber(limitKey);
    // A stored 75 reads as 4 seconds, not as 60: values out of bounds are ignored, not clamped.
    if (!seconds || *seconds < shortestLimit || *seconds > longestLimit) return defaultLimit;
    return *seconds;
}

void SlotTails::setLimitSeconds(double seconds) {
    // Here values are clamped: 0.02 is stored as 0.1 and 90 as 60.
    if (!(seconds >= shortestLimit)) seconds = shortestLimit; // NaN too
    prefs_.setDouble(limitKey, std::min(seconds, longestLimit));
}

bool SlotTails::prepare(const InstrumentSlot& slot) {
    AudioEngine* engine = engine_();
    if (!engine || !slot.unit() || !engine->isAttached(slot.id)) return false;
    if (engine->tailCount() >= RenderPlan::tailCapacity) return false;
    auto route = router_.latestRoute(slot.id);
    // The newest route must still belong to the instrument now in the slot, or the tail would keep
    // a route to another one.
    if (!route || route->instrument != slot.unit()) return false;
    tails_.push_back(std::move(*route));
    publish();
    return true;
}

bool SlotTails::ringOut(int slot) {
    // Searched from the back, because an earlier tail of the same slot may still be ringing; the
    // newest entry is the one prepare just added.
    auto tail = std::find_if(tails_.rbegin(), tails_.rend(),
                             [slot](const MidiRoute& t) { return t.slot == slot; });
    if (tail == tails_.rend()) return false;
    AudioEngine* engine = engine_();
    if (!engine || !engine->ringOut(slot, limitSeconds())) {
        // A reverse iterator's base points one element further on, so the step by one gives the
        // forward iterator to this very entry.
        tails_.erase(std::next(tail).base());
        publish();
        return false;
    }
    if (!sweepTimer_)
        sweepTimer_ = loop_.startTimer(sweepInterval, life_.weakly([this] { sweep(); }));
    return true;
}

void SlotTails::clear() {
    if (sweepTimer_) loop_.cancel(sweepTimer_);
    sweepTimer_ = 0;
    if (tails_.empty()) return;
    tails_.clear();
    publish();
}

void SlotTails::sweep() {
    AudioEngine* engine = engine_();
    if (!engine) return clear();
    std::vector<std::pair<int, std::shared_ptr<PluginInstance>>> gone;
    engine->removeEndedTails([&](int slot, const std::shared_ptr<PluginInstance>& instrument) {
        // Matched by instance and not by slot, since one slot can have several tails.
        std::erase_if(tails_, [&](const MidiRoute& t) { return t.instrument == instrument; });
        gone.emplace_back(slot, instrument);
    });
    if (gone.empty()) {
        if (tails_.empty()) clear();
        return;
    }
    // The router gets the shortened list before the listeners get the instances, so an instance
    // handed on no longer has a tail route.
    publish();
    for (auto& [slot, instrument] : gone)
        ended.emit(slot, std::move(instrument));
    if (tails_.empty()) clear();
}

void SlotTails::publish() {
    router_.publishTails(tails_);
}

} // namespace tessiro
