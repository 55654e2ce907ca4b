/*
 * Turns changes of setups, slots, plug-ins and the engine into one posted sync(), which compares
 * the stored setups with the instances held for them, drops what no longer fits and starts the
 * missing ones for one place at a time. make() starts them, made() takes the answers on the main
 * thread, and finishMaking() measures their memory and asks for the next round. A recall calls
 * claim() for its slots and then commit(), which attaches the claimed instances as one batch.
 * Instances replaced there wait in replaced_ until takeBackReplaced() returns them to their place
 * or lets them go.
 */
#include "host/ReadySetups.h"

#include "audio/AudioEngine.h"
#include "host/Catalogue.h"
#include "host/EngineLifecycle.h"
#include "host/PluginLoading.h"
#include "host/SetupOperations.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/PluginHost.h"
#include "platform/Preferences.h"
#include "platform/ProcessInfo.h"
#include "util/Diagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessiro {

namespace {

// How often a replaced instance is looked at until the render thread has let go of it, and
// how long it may take (a tail ringing out) before it is dropped instead.
constexpr double replacedPollSeconds = 0.02;
constexpr double replacedLimitSeconds = 10;

// Half a mebibyte is added before the shift, so the result is rounded to the nearest: 1,572,864
// bytes give 2 MB, 1,500,000 give 1 MB.
std::string megabytes(std::uint64_t bytes) {
    return std::to_string((bytes + (1 << 19)) >> 20) + " MB";
}

std::string placeLabel(int place) {
    return "Zestaw " + std::to_string(place + 1);
}

} // namespace

ReadySetups::ReadySetups(const Platform& platform, const Slots& slots, const Catalogue& catalogue,
                         EngineLifecycle& lifecycle, PluginLoading& loading,
                         SetupOperations& setups)
    : platform_(platform), slots_(slots), catalogue_(catalogue), lifecycle_(lifecycle),
      loading_(loading), setups_(setups) {
    auto again = [this](const auto&...) { refresh(); };
    wiring_.push_back(lifecycle_.started.connect([this] {
        watchSlots();
        refresh();
    }));
    // The slot connections are cleared first, as slots that change during the stop need no new
    // round.
    wiring_.push_back(lifecycle_.stopping.connect([this] {
        slotWiring_.clear();
        dropAll();
    }));
    wiring_.push_back(setups_.setupNames.observe(again));
    wiring_.push_back(setups_.setupDamage.observe(again));
    wiring_.push_back(setups_.selectedSetup.observe(again));
    wiring_.push_back(setups_.activeSetup.observe([this](const std::optional<int>&) {
        // Other distances: what the budget leaves out is decided again.
        for (auto& p : places_)
            p.leftOut = false;
        refresh();
    }));
    wiring_.push_back(setups_.placeChanged.connect([this](int place) { placeChanged(place); }));
    wiring_.push_back(catalogue_.plugins.observe(again));
}

ReadySetups::~ReadySetups() {
    // dropAll() leaves the timer alone. After a stopped engine the next tick finds replaced_ empty
    // and cancels it, but here no tick follows.
    if (replacedTimer_) platform_.mainLoop.cancel(replacedTimer_);
    dropAll();
}

void ReadySetups::watchSlots() {
    slotWiring_.clear();
    for (auto& s : slots_) {
        slotWiring_.push_back(s->changed.connect([this](InstrumentSlot::Change) { refresh(); }));
        slotWiring_.push_back(s->status.observe([this](const SlotStatus&) { refresh(); }));
    }
}

KeepSetupsReady ReadySetups::keep() const {
    auto value = platform_.preferences.finiteNumber(keepKey);
    // A missing value or one outside 0 to 2 means all; a fraction is cut, so 1.7 reads as
    // neighbours.
    if (!value || *value < 0 || *value > 2) return KeepSetupsReady::all;
    return KeepSetupsReady(int(*value));
}

void ReadySetups::setKeep(KeepSetupsReady keep) {
    platform_.preferences.setInt(keepKey, int(keep));
    for (auto& p : places_)
        p.leftOut = false;
    refresh();
}

std::uint64_t ReadySetups::budget() const {
    // Zero is accepted: an instance counts at least leastInstanceMemory, so no place that needs
    // one fits.
    if (auto value = platform_.preferences.finiteNumber(budgetKey); value && *value >= 0) {
        return std::uint64_t(*value);
    }
    std::optional<std::uint64_t> machine =
        platform_.process ? platform_.process->physicalMemoryBytes() : std::nullopt;
    return machine ? *machine / 4 : std::uint64_t(1) << 30;
}

void ReadySetups::setBudget(std::uint64_t bytes) {
    platform_.preferences.setInt(budgetKey, std::int64_t(bytes));
    // sync() passes over a left-out place without adding up its memory, so a larger budget has an
    // effect only once the flags are cleared.
    for (auto& p : places_)
        p.leftOut = false;
    refresh();
}

// Changes that come close together share one sync(). The flag is cleared before sync() runs, so a
// refresh() asked for from inside it posts another round instead of being lost.
void ReadySetups::refresh() {
    if (syncPosted_) return;
    syncPosted_ = true;
    platform_.mainLoop.post(life_.weakly([this] {
        syncPosted_ = false;
        sync();
    }));
}

void ReadySetups::placeChanged(int place) {
    if (place < 0 || place >= setupPlaceCount) return;
    // Entries still being made go too; their answers later find no entry with their token in
    // made(), and the instances are let go.
    dropPlace(place);
    places_[std::size_t(place)].leftOut = false;
    publishMemory();
    refresh();
}

std::vector<int> ReadySetups::placesInScope() const {
    std::vector<int> order;
    const KeepSetupsReady mode = keep();
    if (mode == KeepSetupsReady::off) return order;
    // Without an active setup the selected one is the centre. With anchor 3 and names at 1, 2, 4
    // and 6 the order is 2, 4, 1, 6; neighbours keeps just 2 and 4.
    const int anchor = setups_.activeSetup.get().value_or(setups_.selectedSetup.get());
    const auto& names = setups_.setupNames.get();
    for (int i = 0; i < setupPlaceCount; ++i) {
        if (!names[std::size_t(i)]) continue;
        if (mode == KeepSetupsReady::neighbours && std::abs(i - anchor) > 1) continue;
        order.push_back(i);
    }
    // Nearest first; of two as near, the lower number.
    std::stable_sort(order.begin(), order.end(), [anchor](int a, int b) {
        return std::abs(a - anchor) < std::abs(b - anchor);
    });
    return order;
}

const PluginInfo* ReadySetups::pluginInfo(const std::string& id) const {
    const auto& list = catalogue_.plugins.get();
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.id == id; });
    return found == list.end() ? nullptr : &*found;
}

bool ReadySetups::wanted(const SlotConfig& config, const InstrumentSlot& slot) const {
    if (config.pluginID.empty() || config.pluginID == extInPluginID) return false;
    // make() uses the result of pluginInfo() without testing it for null, and relies on this
    // refusal of plug-ins the catalogue does not list.
    if (!pluginInfo(config.pluginID)) return false;
    // The same instrument keeps playing and only changes its sound on recall.
    const bool holdsIt = slot.unit() || slot.status.get() == SlotStatus::loading();
    return !(holdsIt && slot.pluginID.get() == config.pluginID &&
             slot.ownProcess.get() == config.ownProcess);
}

// Compares what the entry was made with against what make() would use now, the process choice
// worked out afresh. A device that goes from 44100 to 48000 therefore makes the entry stale
// although its setup is unchanged.
bool ReadySetups::matches(const Entry& entry, const SlotConfig& config,
                          const std::optional<PlistDictionary>& state) const {
    AudioEngine* engine = lifecycle_.engine();
    const PluginInfo* info = pluginInfo(config.pluginID);
    return engine && info && entry.pluginID == config.pluginID &&
           entry.ownProcess == config.ownProcess && entry.state == state &&
           entry.rate == engine->sampleRate() &&
           entry.outputRate == lifecycle_.outputSampleRate() &&
           entry.outOfProcess == loading_.runsOutOfProcess(*info, config.ownProcess);
}

// The two ways of running are learned apart because they are measured differently: by the growth
// of this process, or by what the instance's own process tells.
std::string ReadySetups::memoryKey(const std::string& pluginID, bool outOfProcess) {
    return outOfProcess ? pluginID + " apart" : pluginID;
}

// Until an instance has been measured the floor stands in, so a large place may be started on too
// low a figure; finishMaking() tests the budget again.
std::uint64_t ReadySetups::estimate(const std::string& pluginID, bool outOfProcess) const {
    auto found = learnedMemory_.find(memoryKey(pluginID, outOfProcess));
    return found == learnedMemory_.end() ? leastInstanceMemory : found->second;
}

// An entry still being made adds nothing, and one that has just arrived adds 0 until
// finishMaking() has measured it.
std::uint64_t ReadySetups::placeMemory(int place) const {
    std::uint64_t sum = 0;
    for (const auto& e : places_[std::size_t(place)].slots) {
        if (e && e->unit) sum += e->memory;
    }
    return sum;
}

void ReadySetups::sync() {
    if (!lifecycle_.engine()) {
        dropAll();
        return;
    }
    const std::vector<int> order = placesInScope();
    for (int place = 0; place < setupPlaceCount; ++place) {
        if (std::find(order.begin(), order.end(), place) == order.end()) dropPlace(place);
    }
    const std::uint64_t limit = budget();
    std::uint64_t held = 0;
    // Once a place does not fit, farther ones are not tried, even smaller ones: with a limit of
    // 1000 MB, places needing 400, 700 and 100 keep just the first.
    bool full = false;
    for (int place : order) {
        Place& p = places_[std::size_t(place)];
        auto setup = readSetup(platform_.stateFolder, place);
        if (!setup) {
            dropPlace(place);
            continue;
        }
        std::vector<int> missing;
        for (int i = 0; i < slotCount; ++i) {
            // Stands for a slot the file does not list, on the channel of its own number.
            SetupSlot fileSlot;
            fileSlot.config.channel = i + 1;
            if (std::size_t(i) < setup->slots.size()) fileSlot = setup->slots[std::size_t(i)];
            // Has to be a reference: after drop() the test further down sees the entry gone and
            // lists the slot as missing in the same pass.
            auto& entry = p.slots[std::size_t(i)];
            const bool want = wanted(fileSlot.config, *slots_[std::size_t(i)]);
            if (entry && (!want || !matches(*entry, fileSlot.config, fileSlot.state))) {
                drop(place, i);
            }
            // An instance a recall replaced may be on its way back to this place.
            const bool comingBack = std::any_of(replaced_.begin(), replaced_.end(), [&](auto& r) {
                return r.place == place && r.slot == i;
            });
            if (want && !entry && !comingBack) missing.push_back(i);
        }
        // A place left out earlier stays out, and holds back the farther ones, until a new active
        // setup, a new choice or budget, or a change of its file clears the flag.
        if (full || p.leftOut) {
            if (!p.leftOut) leaveOut(place);
            dropPlace(place);
            full = true;
            continue;
        }
        const std::uint64_t own = placeMemory(place);
        // The memory of the place being made is not known yet, so it is not held against the limit
        // here. finishMaking() does that and asks for another round, which also picks up anything
        // newly missing in this place.
        if (making_.place == place) {
            held += own;
            continue;
        }
        std::uint64_t more = 0;
        for (int i : missing) {
            const SlotConfig& config = setup->slots[std::size_t(i)].config;
            const PluginInfo* info = pluginInfo(config.pluginID);
            more += estimate(config.pluginID,
                             info && loading_.runsOutOfProcess(*info, config.ownProcess));
        }
        // A place is kept whole or not at all. With a limit of 500 MB, 300 held, 80 of its own and
        // 150 estimated for the missing ones make 530, so its finished instances go as well.
        if (held + own + more > limit) {
            leaveOut(place);
            dropPlace(place);
            full = true;
            continue;
        }
        // The estimate is counted even when the place has to wait for its turn, so that farther
        // places do not take the room it will need.
        held += own + more;
        if (missing.empty() || making_.place >= 0) continue;
        // resident() is read before the first make(), because finishMaking() takes the growth
        // since this moment as the memory of the new instances.
        making_ = Making{place, missing, int(missing.size()), resident(), platform_.clock.uptime()};
        for (int i : missing)
            make(place, i, setup->slots[std::size_t(i)]);
    }
    publishMemory();
}

void ReadySetups::make(int place, int slot, const SetupSlot& wantedSlot) {
    const PluginInfo* info = pluginInfo(wantedSlot.config.pluginID);
    AudioEngine* engine = lifecycle_.engine();
    Entry entry;
    entry.pluginID = wantedSlot.config.pluginID;
    entry.ownProcess = wantedSlot.config.ownProcess;
    entry.state = wantedSlot.state;
    entry.rate = engine->sampleRate();
    entry.outputRate = lifecycle_.outputSampleRate();
    entry.outOfProcess = loading_.runsOutOfProcess(*info, entry.ownProcess);
    entry.token = ++lastToken_;
    entry.name = info->name;
    // Stored without a unit before the request goes out: the entry marks the slot as being made,
    // so a sync() meanwhile does not ask for it twice, and its token will identify the answer.
    places_[std::size_t(place)].slots[std::size_t(slot)] = entry;

    // The answer may come after this object is gone. The token is tested inside the posted task,
    // on the main thread where this object lives, so it cannot end between the test and the call.
    std::weak_ptr<int> life = life_.token();
    // Captured by itself, since the callback may not reach the loop through this; the loop has to
    // outlive the answers.
    MainLoop& loop = platform_.mainLoop;
    platform_.plugins.instantiate(
        info->componentDescription, entry.outOfProcess, entry.rate,
        [this, life, &loop, place, slot, token = entry.token, state = entry.state](
            std::unique_ptr<PluginInstance> created, std::optional<std::string> error) {
            // Any thread, and nobody else knows the instance yet: its sound is restored here,
            // so that a plug-in that reads its samples meanwhile holds up no main thread.
            std::optional<std::uint64_t> ownMemory;
            if (created) {
                if (state) created->setFullState(*state);
                // Asked after the sound is restored, so that what the sound made the plug-in load
                // is counted too.
                ownMemory = created->processMemory();
            }
            // The task holds the one reference, so the instance dies on the main thread even
            // when nobody wants it any more.
            loop.post([this, life, place, slot, token, ownMemory,
                       unit = std::shared_ptr<PluginInstance>(std::move(created)), error] {
                if (life.lock()) made(place, slot, token, unit, ownMemory, error);
            });
        });
}

void ReadySetups::made(int place, int slot, std::int64_t token,
                       std::shared_ptr<PluginInstance> unit, std::optional<std::uint64_t> ownMemory,
                       std::optional<std::string> error) {
    auto& entry = places_[std::size_t(place)].slots[std::size_t(slot)];
    // A slot dropped and asked for again has a newer token: the answer to token 7 must not fill
    // the entry waiting for token 8.
    const bool current = entry && entry->token == token && !entry->unit;
    if (making_.place == place &&
        std::find(making_.slots.begin(), making_.slots.end(), slot) != making_.slots.end()) {
        // Counted even when dropped meanwhile: the place is done once every answer came.
        --making_.pending;
    }
    if (current && unit) {
        // Its sound was restored where it was made.
        loading_.prepare(*unit, *slots_[std::size_t(slot)], std::nullopt);
        // Has to come before the move below, which leaves unit null.
        watchFailure(place, slot, unit);
        entry->unit = std::move(unit);
        entry->ownMemory = ownMemory;
    } else if (current) {
        diagnostic(placeLabel(place) + ", slot " + std::to_string(slot + 1) +
                   ": nie udało się przygotować (" + error.value_or("brak opisu błędu") +
                   "), załaduje się po wybraniu");
        entry.reset();
    }
    if (making_.place == place && making_.pending <= 0) finishMaking();
}

void ReadySetups::watchFailure(int place, int slot, const std::shared_ptr<PluginInstance>& unit) {
    // Held weakly because the instance keeps this handler. A strong reference would make it own
    // itself, and takeBackReplaced() would wait in vain for a use count of 1.
    std::weak_ptr<PluginInstance> watched = unit;
    std::weak_ptr<int> life = life_.token();
    MainLoop& loop = platform_.mainLoop;
    // A process of its own that ends while waiting is never recalled.
    unit->setFailureHandler([this, life, &loop, watched, place, slot](std::string) {
        loop.post([this, life, watched, place, slot] {
            if (!life.lock()) return;
            auto& e = places_[std::size_t(place)].slots[std::size_t(slot)];
            // By now the instance may have been claimed by a recall, or the entry may hold another
            // one; just the instance that failed is dropped.
            if (e && e->unit && e->unit == watched.lock()) {
                drop(place, slot);
                publishMemory();
                refresh();
            }
        });
    });
}

void ReadySetups::finishMaking() {
    const int place = making_.place;
    // making_ is cleared before any refresh() below, because sync() starts no place while one is
    // still entered there.
    Making done = std::move(making_);
    making_ = Making{};
    Place& p = places_[std::size_t(place)];
    // The pointers lead into the place's entries, so the measuring is finished before dropPlace()
    // may empty them.
    std::vector<Entry*> ready;
    for (int i : done.slots) {
        auto& e = p.slots[std::size_t(i)];
        if (e && e->unit) ready.push_back(&*e);
    }
    if (ready.empty()) {
        refresh();
        return;
    }
    // What this process grew by is the in-process instances'; one in a process of its own
    // counts what its process told.
    const auto inProcess =
        std::count_if(ready.begin(), ready.end(), [](const Entry* e) { return !e->outOfProcess; });
    std::optional<std::uint64_t> after = resident();
    std::uint64_t grown = after && done.residentBefore && *after > *done.residentBefore
                              ? *after - *done.residentBefore
                              : 0;
    // Growth cannot be told apart by instance, so it is split evenly: 600 MB over two in-process
    // instances count 300 MB each. Without any growth, or without a reading, each counts the floor
    // of 1 MiB. The test for zero avoids a division when all of them run in processes of their
    // own.
    const std::uint64_t share =
        std::max(inProcess > 0 ? grown / std::uint64_t(inProcess) : 0, leastInstanceMemory);
    for (Entry* e : ready) {
        e->memory =
            e->outOfProcess ? std::max(e->ownMemory.value_or(0), leastInstanceMemory) : share;
        // The highest figure is kept, so a later low one, taken when freed memory was reused, does
        // not make the next estimate too small.
        auto& learned = learnedMemory_[memoryKey(e->pluginID, e->outOfProcess)];
        learned = std::max(learned, e->memory);
    }
    // sync() let the place in on an estimate. The measured sum of all places is tested now, and if
    // it is too much the place just made gives way, not those that were ready before.
    std::uint64_t held = 0;
    for (int i = 0; i < setupPlaceCount; ++i)
        held += placeMemory(i);
    if (held > budget()) {
        leaveOut(place);
        dropPlace(place);
    } else {
        const double ms = (platform_.clock.uptime() - done.startedAt) * 1000;
        diagnostic(placeLabel(place) + " gotowy w pamięci: " + std::to_string(ready.size()) +
                   " instr., " + megabytes(placeMemory(place)) + ", " +
                   std::to_string(std::lround(ms)) + " ms");
    }
    publishMemory();
    refresh();
}

void ReadySetups::leaveOut(int place) {
    Place& p = places_[std::size_t(place)];
    if (p.leftOut) return;
    p.leftOut = true;
    diagnostic(placeLabel(place) + " załaduje się po wybraniu: budżet pamięci " +
               megabytes(budget()) + " nie starczy");
}

void ReadySetups::drop(int place, int slot) {
    // The instance dies here, on the main thread; it was never in the engine.
    places_[std::size_t(place)].slots[std::size_t(slot)].reset();
}

void ReadySetups::dropPlace(int place) {
    for (int i = 0; i < slotCount; ++i)
        drop(place, i);
}

void ReadySetups::dropAll() {
    for (int place = 0; place < setupPlaceCount; ++place)
        dropPlace(place);
    // Requests still out are forgotten with this; their answers find no entry with their token.
    making_ = Making{};
    claimed_.clear();
    replaced_.clear();
    publishMemory();
}

void ReadySetups::publishMemory() {
    std::array<std::optional<std::uint64_t>, setupPlaceCount> memory;
    std::uint64_t total = 0;
    for (int place = 0; place < setupPlaceCount; ++place) {
        const auto& slots = places_[std::size_t(place)].slots;
        // Decides between absent and a number: a place whose instances have arrived but are not
        // measured yet is published as 0, not as absent.
        const bool any =
            std::any_of(slots.begin(), slots.end(), [](const auto& e) { return e && e->unit; });
        if (!any) continue;
        memory[std::size_t(place)] = placeMemory(place);
        total += placeMemory(place);
    }
    readyMemory.set(memory);
    totalMemory.set(total);
}

std::optional<std::uint64_t> ReadySetups::resident() const {
    return platform_.process ? platform_.process->residentBytes() : std::nullopt;
}

bool ReadySetups::claim(int place, const InstrumentSlot& slot, const SlotConfig& config,
                        const std::optional<PlistDictionary>& state) {
    if (place < 0 || place >= setupPlaceCount || !lifecycle_.engine()) return false;
    auto& entry = places_[std::size_t(place)].slots[std::size_t(slot.id)];
    // When the slot already holds this instrument the entry is left untouched and the slot changes
    // its sound the usual way.
    if (!entry || !entry->unit || !wanted(config, slot)) return false;
    if (!matches(*entry, config, state)) {
        // Stale: never recalled, made again once the recall is over.
        drop(place, slot.id);
        return false;
    }
    // What the slot holds is noted now, before the recall gives it the new configuration; commit()
    // needs the old plug-in, process choice and name to describe the instance it replaces.
    claimed_.push_back({slot.id, std::move(*entry), slot.pluginID.get(), slot.ownProcess.get(),
                        slot.loadedName.get(), slot.unit()});
    // Moving out of the entry leaves the optional filled with an emptied Entry, which sync() would
    // take for one still being made.
    entry.reset();
    return true;
}

void ReadySetups::commit() {
    if (claimed_.empty()) return;
    AudioEngine* engine = lifecycle_.engine();
    // Read as the setup being left, to which the replaced instances will return, so commit() has
    // to run before activeSetup changes.
    const std::optional<int> previous = setups_.activeSetup.get();
    // Taken into a local so that these references to the old instances end with commit();
    // takeBackReplaced() waits for the use count to fall to 1.
    std::vector<Claimed> claimed = std::move(claimed_);
    claimed_.clear();
    std::vector<AudioEngine::Attachment> batch;
    for (auto& c : claimed) {
        InstrumentSlot& slot = *slots_[std::size_t(c.slot)];
        std::shared_ptr<PluginInstance> old = loading_.release(slot);
        if (!old) old = std::move(c.replacedUnit); // unloaded by the recall to ring out
        // Without a setup that was active before there is no place to return to, so the old
        // instance is not kept here.
        if (old && previous) {
            replaced_.push_back({std::move(old), c.slot, *previous, c.replacedPluginID,
                                 c.replacedOwnProcess, c.replacedName, platform_.clock.uptime()});
        }
        // The routes lead to the new instance first: a note in between waits a cycle for it
        // instead of reaching the one that leaves.
        loading_.adopt(c.entry.unit, slot, c.entry.name, c.entry.outOfProcess);
        if (c.entry.state) loading_.sounds().remember(c.slot, c.entry.unit, *c.entry.state);
        batch.push_back({c.slot, c.entry.unit, slot.effectiveGainDb()});
    }
    // One call for the whole batch is what brings the instances in at the same cycle; attaching
    // them one by one could spread them over several.
    if (engine) engine->attach(batch);
    diagnostic("Gotowe instrumenty weszły w jednym cyklu: " + std::to_string(batch.size()));
    publishMemory();
    // A timer still running from an earlier recall serves the new instances too.
    if (!replaced_.empty() && !replacedTimer_) {
        replacedTimer_ = platform_.mainLoop.startTimer(
            replacedPollSeconds, life_.weakly([this] { takeBackReplaced(); }));
    }
    refresh();
}

void ReadySetups::takeBackReplaced() {
    const double now = platform_.clock.uptime();
    std::vector<Replaced> waiting;
    bool settled = false;
    for (auto& r : replaced_) {
        // Still in a plan or a route the render thread may use: not touched yet.
        if (r.unit.use_count() > 1) {
            // Looked at again at the next tick, 20 ms later. After 10 seconds it is left behind in
            // replaced_, and this reference ends when waiting takes over below.
            if (now - r.since < replacedLimitSeconds) waiting.push_back(std::move(r));
            continue;
        }
        // Set even if the instance is not taken back, so that the refresh() at the end lets sync()
        // make a new one for a slot that no longer waits.
        settled = true;
        auto setup = readSetup(platform_.stateFolder, r.place);
        auto& entry = places_[std::size_t(r.place)].slots[std::size_t(r.slot)];
        const std::vector<int> scope = placesInScope();
        // Leaving the loop here keeps the instance in replaced_, to be let go below: its setup or
        // slot is gone from the file, the entry is filled again, the place is out of scope or left
        // out, or the engine has stopped.
        if (!setup || std::size_t(r.slot) >= setup->slots.size() || entry ||
            std::find(scope.begin(), scope.end(), r.place) == scope.end() ||
            places_[std::size_t(r.place)].leftOut || !lifecycle_.engine())
            continue;
        const SetupSlot& fileSlot = setup->slots[std::size_t(r.slot)];
        const PluginInfo* info = pluginInfo(r.pluginID);
        // Only where the setup still describes it: its instrument and exactly its sound.
        if (!info || fileSlot.config.pluginID != r.pluginID ||
            fileSlot.config.ownProcess != r.ownProcess ||
            !wanted(fileSlot.config, *slots_[std::size_t(r.slot)]) ||
            r.unit->fullStateWithFiles({setupFilesFolder(r.place, r.slot), false}) !=
                fileSlot.state)
            continue;
        r.unit->reset(); // no voice of the last phrase waits in it
        Entry e;
        e.pluginID = r.pluginID;
        e.ownProcess = r.ownProcess;
        e.state = fileSlot.state;
        e.rate = lifecycle_.engine()->sampleRate();
        e.outputRate = lifecycle_.outputSampleRate();
        e.outOfProcess = loading_.runsOutOfProcess(*info, r.ownProcess);
        e.token = ++lastToken_;
        e.unit = std::move(r.unit);
        e.name = r.name.empty() ? info->name : r.name;
        if (e.outOfProcess) e.ownMemory = e.unit->processMemory();
        // An instance that was loaded long ago shows no growth to measure, so its own process's
        // figure or the learned estimate is used.
        e.memory = e.ownMemory ? std::max(*e.ownMemory, leastInstanceMemory)
                               : estimate(r.pluginID, e.outOfProcess);
        // From here on a failure has to be looked for in this ready place, so the handler is set
        // for it.
        watchFailure(r.place, r.slot, e.unit);
        // The budget is not tested here; the sync() that follows counts this memory and leaves the
        // place out if it is too much.
        entry = std::move(e);
    }
    replaced_ = std::move(waiting);
    // The timer runs while something waits; the 0 lets the next commit() start another.
    if (replaced_.empty() && replacedTimer_) {
        platform_.mainLoop.cancel(replacedTimer_);
        replacedTimer_ = 0;
    }
    if (!settled) return;
    publishMemory();
    refresh();
}

} // namespace tessiro
