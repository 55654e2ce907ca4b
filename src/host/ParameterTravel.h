#pragma once

#include "platform/PluginEditor.h"

namespace tessiro {

// How a plug-in parameter's control moves: a slider over the port's range (on a log scale where
// the port asks, in whole steps for a small integer range), a menu over an enumeration's entries,
// a toggle between its ends. The automatic editor and a hardware fader use the same travel, so
// the two agree.
struct ParameterTravel {
    static constexpr int sliderSteps = 1000;

    // A slider moves by whole numbers from minimum to maximum.
    static bool integerSteps(const ParameterInfo& parameter);
    // A slider's positions: 0-sliderSteps, or the integer range itself.
    static int firstPosition(const ParameterInfo& parameter);
    static int lastPosition(const ParameterInfo& parameter);
    static int sliderPosition(const ParameterInfo& parameter, float value);
    static float sliderValue(const ParameterInfo& parameter, int position);

    // The control's place along its whole travel, 0-1, and the value at a place: a slider
    // lands on one of its positions, a menu on one of its entries.
    static double share(const ParameterInfo& parameter, float value);
    static float valueAt(const ParameterInfo& parameter, double share);
    // The enumeration entry nearest to `value`.
    static std::size_t nearestChoice(const ParameterInfo& parameter, float value);
};

} // namespace tessiro
