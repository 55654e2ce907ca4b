#pragma once

#include "host/InstrumentSlot.h"

#include <optional>

namespace tessiro {

class Clock;
class ComputerKeyboard;
class EngineLifecycle;
class MidiEndpoints;

// The panic command: silences stuck notes in every slot. A second panic soon after also resets
// the plug-ins that still sound, for those that ignore the messages. Main thread.
class Panic {
public:
    // How soon a second panic must follow to reset the plug-ins.
    static constexpr double repeatWindow = 2.0;

    Panic(const Clock& clock, const Slots& slots, MidiEndpoints& midi, EngineLifecycle& lifecycle,
          ComputerKeyboard& keyboard)
        : clock_(clock), slots_(slots), midi_(midi), lifecycle_(lifecycle), keyboard_(keyboard) {}

    void trigger();

private:
    const Clock& clock_;
    const Slots& slots_;
    MidiEndpoints& midi_;
    EngineLifecycle& lifecycle_;
    ComputerKeyboard& keyboard_;
    std::optional<double> last_;
};

} // namespace tessiro
