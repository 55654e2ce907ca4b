#pragma once

#include "midi/MidiRouter.h"
#include "platform/MainLoop.h"
#include "util/Lifetime.h"
#include "util/Signal.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace tessiro {

class AudioEngine;
class InstrumentSlot;
class Preferences;

// Instruments that a setup switch took out of their slot and that ring out rather than stop:
// the engine renders each into its slot until its output stays below -90 dBFS for 100 ms or
// its limit passes (a preference, kept under "tailLimit" in seconds), the router sends it the
// releases of the keys it sounds; then it leaves the graph here. Main thread.
class SlotTails {
public:
    SlotTails(MainLoop& loop, Preferences& prefs, MidiRouter& router,
              std::function<AudioEngine*()> engine);
    ~SlotTails();
    SlotTails(const SlotTails&) = delete;
    SlotTails& operator=(const SlotTails&) = delete;

    static constexpr const char* limitKey = "tailLimit";
    static constexpr double defaultLimit = 4.0;
    static constexpr double shortestLimit = 0.1;
    static constexpr double longestLimit = 60.0;
    // The preference; a value of another kind or outside the bounds reads as the default.
    double limitSeconds() const;
    void setLimitSeconds(double seconds); // brought within the bounds

    // While the slot's instrument is still routed: keeps its route for the tail. False when it
    // cannot ring out (nothing loaded, every place taken): the caller cuts it off.
    bool prepare(const InstrumentSlot& slot);
    // Once the slot's routes have changed: the instrument leaves the slot, ringing. False when
    // the engine would not take it: the caller cuts it off.
    bool ringOut(int slot);
    std::size_t count() const { return tails_.size(); }
    // A tail left the graph: its slot, and the instance, still whole, for whoever wants it.
    Signal<int, std::shared_ptr<PluginInstance>> ended;
    // Every tail goes now (the engine stops).
    void clear();

private:
    void sweep();
    void publish();

    MainLoop& loop_;
    Preferences& prefs_;
    MidiRouter& router_;
    std::function<AudioEngine*()> engine_;
    std::vector<MidiRoute> tails_; // each with its instrument
    TaskId sweepTimer_ = 0;
    Lifetime life_;
};

} // namespace tessiro
