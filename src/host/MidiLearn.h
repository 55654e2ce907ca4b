#pragma once

#include "host/InstrumentSlot.h"
#include "midi/ControlMappings.h"
#include "midi/SoftTakeover.h"
#include "util/Lifetime.h"
#include "util/Signal.h"

#include <array>
#include <optional>
#include <vector>

namespace tessiro {

class EngineLifecycle;
class MainLoop;
class MidiRouter;
class Panic;
class Preferences;
class SetupOperations;

// Hardware controls mapped to the host's own targets: learning them, keeping them in the
// preferences ("midiControls", only while there are any), and acting on what the router hands
// over. Faders follow their target with soft takeover; buttons act on a press, through the same
// path as a click. Main thread.
class MidiLearn {
public:
    MidiLearn(Preferences& preferences, MainLoop& mainLoop, MidiRouter& router, const Slots& slots,
              EngineLifecycle& lifecycle, SetupOperations& setups, Panic& panic);

    Observable<ControlMappings> mappings;
    // The target waiting for a control to be played, if any.
    Observable<std::optional<ControlTargetRef>> learning;
    // Mapped faders whose control has not picked up their value yet.
    Observable<std::vector<ControlTargetRef>> waiting;

    // Once the slots exist: from now on a fader target moved by other means waits for pickup.
    void watchTargets();

    void startLearning(ControlTargetRef target);
    void cancelLearning();
    void forget(ControlTargetRef target);
    std::optional<ControlSource> sourceOf(ControlTargetRef target) const;

    // Takes what the router handed over: a learned control, mapped messages.
    void takeFromRouter();

    // A fader target's value as a fraction of its slider's travel, and back.
    double valueOf(ControlTargetRef target) const;
    void setValue(ControlTargetRef target, double fraction);

private:
    struct Follow {
        ControlTargetRef target;
        SoftTakeover takeover;
        int lastValue = 0;            // the controller's last value, for presses
        std::optional<float> applied; // what this control last gave its fader target
    };

    void setMappings(ControlMappings next);
    void handle(const ControlEvent& event);
    void press(ControlTargetRef target);
    Follow& followFor(ControlTargetRef target);
    // The target moved by other means: its fader must pick it up again.
    void movedElsewhere(ControlTargetRef target, float value);
    void showWaiting();

    Preferences& preferences_;
    MainLoop& mainLoop_;
    MidiRouter& router_;
    const Slots& slots_;
    EngineLifecycle& lifecycle_;
    SetupOperations& setups_;
    Panic& panic_;
    Lifetime life_;
    std::vector<Follow> follows_;
    std::vector<Connection> observers_;
};

} // namespace tessiro
