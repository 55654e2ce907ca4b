/*
 * Converts between a plug-in parameter's value, a slider position and a 0-1 share of the control's
 * travel. share() and valueAt() pick the case in the same order: toggle, then enumeration, then
 * slider, where they go through the slider positions. Values are therefore rounded to a reachable
 * place in both directions.
 */
#include "host/ParameterTravel.h"

#include <algorithm>
#include <cmath>

namespace tessiro {

namespace {

// The scale divides by the minimum and by the log of maximum/minimum, so a minimum of 0 or below,
// or an empty range, falls back to linear.
bool logScale(const ParameterInfo& p) {
    return p.logarithmic && p.minimum > 0.0f && p.maximum > p.minimum;
}

} // namespace

// An integer range 0-127 gets the positions 0-127; one wider than 1000 is spread over 0-1000.
bool ParameterTravel::integerSteps(const ParameterInfo& p) {
    return p.integer && p.maximum - p.minimum <= sliderSteps;
}

int ParameterTravel::firstPosition(const ParameterInfo& p) {
    return integerSteps(p) ? int(std::lround(p.minimum)) : 0;
}

int ParameterTravel::lastPosition(const ParameterInfo& p) {
    return integerSteps(p) ? int(std::lround(p.maximum)) : sliderSteps;
}

int ParameterTravel::sliderPosition(const ParameterInfo& p, float value) {
    if (integerSteps(p)) return int(std::lround(std::clamp(value, p.minimum, p.maximum)));
    if (!(p.maximum > p.minimum)) return 0;
    value = std::clamp(value, p.minimum, p.maximum);
    // With a log range 20-20000, the value 200 gives log(10)/log(1000) = 1/3, so position 333;
    // sliderValue turns that back into about 199.5.
    const double share = logScale(p) ? std::log(value / p.minimum) / std::log(p.maximum / p.minimum)
                                     : (value - p.minimum) / double(p.maximum - p.minimum);
    return int(std::lround(share * sliderSteps));
}

float ParameterTravel::sliderValue(const ParameterInfo& p, int position) {
    if (integerSteps(p)) return float(position);
    const double share = std::clamp(position, 0, sliderSteps) / double(sliderSteps);
    if (logScale(p)) return float(p.minimum * std::pow(p.maximum / p.minimum, share));
    return float(p.minimum + share * (p.maximum - p.minimum));
}

std::size_t ParameterTravel::nearestChoice(const ParameterInfo& p, float value) {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < p.choices.size(); ++i) {
        // The strict comparison lets the earlier entry win a tie. An empty list yields 0, so
        // callers check for entries before they index.
        if (std::fabs(p.choices[i].value - value) < std::fabs(p.choices[nearest].value - value))
            nearest = i;
    }
    return nearest;
}

double ParameterTravel::share(const ParameterInfo& p, float value) {
    if (p.toggle) return value > (p.minimum + p.maximum) / 2 ? 1.0 : 0.0;
    if (!p.choices.empty()) {
        // A single entry has no travel, and the division below would be by zero.
        if (p.choices.size() < 2) return 0.0;
        return double(nearestChoice(p, value)) / double(p.choices.size() - 1);
    }
    const int first = firstPosition(p);
    const int last = lastPosition(p);
    if (last <= first) return 0.0;
    return (sliderPosition(p, value) - first) / double(last - first);
}

float ParameterTravel::valueAt(const ParameterInfo& p, double share) {
    share = std::clamp(share, 0.0, 1.0);
    if (p.toggle) return share >= 0.5 ? p.maximum : p.minimum;
    if (!p.choices.empty()) {
        const auto last = double(p.choices.size() - 1);
        // With four entries a share of 0.5 gives 1.5, rounded to 2: the third entry.
        return p.choices[std::size_t(std::lround(share * last))].value;
    }
    const int first = firstPosition(p);
    const int last = lastPosition(p);
    return sliderValue(p, first + int(std::lround(share * (last - first))));
}

} // namespace tessiro
