#pragma once

#include "platform/PluginHost.h"
#include "util/Lifetime.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessiro {

class Clock;
class InstrumentSlot;
class MainLoop;

// Plug-ins in their own process that crash or hang: each comes back with its last sound,
// unless it failed three times within a minute; then its slot stays stopped, its sound kept.
// Main thread.
class CrashRecovery {
public:
    // `stopSlot` takes the slot's instrument out, keeping its sound.
    CrashRecovery(MainLoop& loop, Clock& clock, std::function<void(InstrumentSlot&)> stopSlot);

    // The slot's newly attached instrument: its count of crashes starts anew.
    void watch(InstrumentSlot& slot, const std::shared_ptr<PluginInstance>& unit);

    static constexpr int crashesToStop = 3;
    static constexpr double crashWindowSeconds = 60;

private:
    void failed(InstrumentSlot& slot, const std::shared_ptr<PluginInstance>& unit,
                const std::string& reason);
    void restarted(InstrumentSlot& slot, const std::shared_ptr<PluginInstance>& unit, bool ok);

    MainLoop& loop_;
    Clock& clock_;
    std::function<void(InstrumentSlot&)> stopSlot_;
    Lifetime life_;
    std::array<std::vector<double>, 8> crashTimes_;
};

} // namespace tessiro
