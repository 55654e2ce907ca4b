#pragma once

#include "platform/MainLoop.h"
#include "platform/SharedTypes.h"
#include "util/PlistValue.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessiro {

class Clock;
class InstrumentSlot;

// Writes the sounds of changed slots while the engine runs, so that a crash or a power cut
// loses little: a slot's state is looked at every second, and once it has stopped changing
// for a few seconds (or has kept changing for half a minute) its state file is rewritten,
// atomically as always. Main thread; the render thread is never involved.
class StateAutosave {
public:
    static constexpr double pollSeconds = 1;
    static constexpr double quietSeconds = 5;
    static constexpr double longestSeconds = 30;

    using Capture = std::function<std::optional<PlistDictionary>(InstrumentSlot&)>;
    using Write = std::function<void(InstrumentSlot&, const PlistDictionary&)>;

    StateAutosave() = default;
    StateAutosave(const StateAutosave&) = delete;
    StateAutosave& operator=(const StateAutosave&) = delete;
    ~StateAutosave() { stop(); }

    void start(MainLoop& loop, const Clock& clock,
               const std::vector<std::unique_ptr<InstrumentSlot>>& slots, Capture capture,
               Write write);
    void stop();

private:
    struct Watched {
        std::int64_t loadToken = -1;
        std::optional<PlistDictionary> written; // what the state file holds, as far as known
        std::optional<PlistDictionary> latest;  // the last capture
        double changedAt = 0;                   // last capture that differed from the one before
        double pendingSince = -1;               // first unwritten change; < 0 none
    };
    void poll();

    MainLoop* loop_ = nullptr;
    const Clock* clock_ = nullptr;
    const std::vector<std::unique_ptr<InstrumentSlot>>* slots_ = nullptr;
    Capture capture_;
    Write write_;
    TaskId timer_ = 0;
    std::array<Watched, slotCount> watched_{};
};

} // namespace tessiro
