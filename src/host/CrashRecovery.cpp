/*
 * Restarts crashed plug-ins and gives up on those that crash too often. watch() installs a failure
 * handler on a slot's instrument; a report goes through the main loop to failed(), which either
 * stops the slot or asks for a restart, whose result comes back the same way to restarted(). Both
 * posted calls first check that this object lives and that the slot still holds the same
 * instrument.
 */
#include "host/CrashRecovery.h"

#include "host/HostTexts.h"
#include "host/InstrumentSlot.h"
#include "platform/Clock.h"
#include "platform/MainLoop.h"
#include "util/Diagnostics.h"

#include <algorithm>

namespace tessiro {

namespace {

std::string slotLabel(const InstrumentSlot& slot) {
    return "Slot " + std::to_string(slot.id + 1);
}

} // namespace

CrashRecovery::CrashRecovery(MainLoop& loop, Clock& clock,
                             std::function<void(InstrumentSlot&)> stopSlot)
    : loop_(loop), clock_(clock), stopSlot_(std::move(stopSlot)) {}

void CrashRecovery::watch(InstrumentSlot& slot, const std::shared_ptr<PluginInstance>& unit) {
    // at() throws for an id outside the eight slots.
    crashTimes_.at(std::size_t(slot.id)).clear();
    std::weak_ptr<int> life = life_.token();
    // Weak, because a strong reference inside the instrument's own handler would keep it alive.
    std::weak_ptr<PluginInstance> watched = unit;
    MainLoop& loop = loop_;
    // `slot` is captured by reference and used only after the life check, so slots must live at
    // least as long as this object.
    unit->setFailureHandler([this, life, watched, &loop, &slot](std::string reason) {
        // Any thread: only hand it to the main thread.
        loop.post([this, life, watched, &slot, reason = std::move(reason)] {
            auto current = watched.lock();
            // The slot may have moved on to another instrument meanwhile.
            if (life.lock() && current && slot.unit() == current) failed(slot, current, reason);
        });
    });
}

void CrashRecovery::failed(InstrumentSlot& slot, const std::shared_ptr<PluginInstance>& unit,
                           const std::string& reason) {
    diagnostic(slotLabel(slot) + ": wtyczka uległa awarii (" + reason + ")");
    auto& times = crashTimes_.at(std::size_t(slot.id));
    double now = clock_.uptime();
    // Crashes at 0, 30 and 59 seconds count as three and stop the slot. With the third at 60, the
    // first has expired and two remain.
    std::erase_if(times, [&](double t) { return now - t >= crashWindowSeconds; });
    times.push_back(now);
    if (times.size() >= std::size_t(crashesToStop)) {
        diagnostic(slotLabel(slot) + ": " + std::to_string(times.size()) +
                   " awarie w ciągu minuty, wtyczka zatrzymana");
        times.clear();
        stopSlot_(slot);
        // Set after stopSlot_, so the failure is the last status given.
        slot.setStatus(SlotStatus::failed(texts::pluginCrashed));
        return;
    }
    slot.setStatus(SlotStatus::failed(texts::pluginCrashedRestarting));
    std::weak_ptr<int> life = life_.token();
    std::weak_ptr<PluginInstance> watched = unit;
    MainLoop& loop = loop_;
    unit->restart([this, life, watched, &loop, &slot](bool ok) {
        loop.post([this, life, watched, &slot, ok] {
            auto current = watched.lock();
            if (life.lock() && current && slot.unit() == current) restarted(slot, current, ok);
        });
    });
}

// A failed restart stops the slot at once, whatever its crash count. A successful one leaves the
// crash times alone, so crashes add up across restarts.
void CrashRecovery::restarted(InstrumentSlot& slot, const std::shared_ptr<PluginInstance>& unit,
                              bool ok) {
    (void)unit;
    if (ok) {
        diagnostic(slotLabel(slot) + ": wtyczka uruchomiona ponownie");
        slot.setStatus(SlotStatus::running());
        return;
    }
    diagnostic(slotLabel(slot) + ": ponowne uruchomienie wtyczki się nie udało");
    stopSlot_(slot);
    slot.setStatus(SlotStatus::failed(texts::pluginCrashed));
}

} // namespace tessiro
