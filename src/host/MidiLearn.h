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

// Hardware controls mapped to the host's own targets and to the slots' plug-in parameters:
// learning them, keeping them (the host's in the preferences, "midiControls", only while there
// are any; a plug-in's with its slot), and acting on what the router hands over. Faders follow
// their target with soft takeover; buttons act on a press, through the same path as a click.
// Main thread.
class MidiLearn {
public:
    MidiLearn(Preferences& preferences, MainLoop& mainLoop, MidiRouter& router, const Slots& slots,
              EngineLifecycle& lifecycle, SetupOperations& setups, Panic& panic);

    // Every mapping: the host's, then each slot's plug-in parameters.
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
    // The mapping of `target` takes its control from `sourceUID` only, or from any input.
    void setSourceUID(ControlTargetRef target, std::optional<std::int32_t> sourceUID);

    // Takes what the router handed over: a learned control, mapped messages.
    void takeFromRouter();

    // A fader target's value as a fraction of its slider's travel, and back.
    double valueOf(ControlTargetRef target) const;
    void setValue(ControlTargetRef target, double fraction);
    // Follows its control over a travel (a plug-in parameter unless it is a toggle).
    bool isFader(ControlTargetRef target) const;
    // The plug-in parameter a target names, while the slot's plug-in has it.
    std::optional<ParameterInfo> parameterOf(ControlTargetRef target) const;

private:
    struct Follow {
        ControlTargetRef target;
        SoftTakeover takeover;
        int lastValue = 0;            // the controller's last value, for presses
        std::optional<float> applied; // what this control last gave its fader target
    };

    void setMappings(ControlMappings next);
    // The host's mappings and the slots' together, once either changed.
    void rebuild();
    PluginEditor* editorOf(ControlTargetRef target) const;
    // A plug-in parameter changed by other means (a preset, a setup, the editor): its fader
    // must pick it up again.
    void noticeParameterMoves();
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
    ControlMappings hostMappings_;
    std::vector<Follow> follows_;
    std::vector<Connection> observers_;
};

} // namespace tessiro
