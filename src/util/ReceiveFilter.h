#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessiro {

inline constexpr int lowestVelocity = 1;
inline constexpr int highestVelocity = 127;

// How a slot turns the velocity played into the velocity its instrument hears.
enum class VelocityCurve : std::uint8_t { linear, soft, hard, fixed };

// What a slot hears besides the keys it answers to: which velocities, shaped how, and which
// kinds of other messages. The default passes everything unchanged.
struct ReceiveFilter {
    VelocityCurve curve = VelocityCurve::linear;
    int fixedVelocity = 100; // the velocity every note gets with the fixed curve
    int lowVelocity = lowestVelocity;
    int highVelocity = highestVelocity;
    bool sustain = true;       // CC 64
    bool controllers = true;   // every other controller
    bool pitchBend = true;     // 0xE0
    bool aftertouch = true;    // 0xA0 and 0xD0
    bool programChange = true; // 0xC0

    bool operator==(const ReceiveFilter&) const = default;

    bool isDefault() const noexcept { return *this == ReceiveFilter{}; }

    bool admitsVelocity(int velocity) const noexcept {
        return velocity >= lowVelocity && velocity <= highVelocity;
    }

    // The velocity a note-on of `velocity` (1-127) reaches the instrument with; never 0, which
    // would turn it into a note-off.
    int shape(int velocity) const noexcept {
        double shaped = velocity;
        switch (curve) {
        case VelocityCurve::linear:
            return velocity;
        case VelocityCurve::fixed:
            return fixedVelocity;
        // Soft: light touches come out louder; hard: it takes a firm hit to sound loud.
        case VelocityCurve::soft:
            shaped = highestVelocity * std::sqrt(velocity / 127.0);
            break;
        case VelocityCurve::hard:
            shaped = highestVelocity * (velocity / 127.0) * (velocity / 127.0);
            break;
        }
        const int rounded = int(std::lround(shaped));
        return rounded < lowestVelocity ? lowestVelocity
                                        : (rounded > highestVelocity ? highestVelocity : rounded);
    }

    // Whether a message other than a note passes: `type` is the status with its channel masked.
    bool passes(int type, int controller) const noexcept {
        switch (type) {
        case 0xB0:
            return controller == 64 ? sustain : controllers;
        case 0xE0:
            return pitchBend;
        case 0xA0:
        case 0xD0:
            return aftertouch;
        case 0xC0:
            return programChange;
        default:
            return true;
        }
    }

    static bool validVelocity(std::int64_t v) noexcept {
        return v >= lowestVelocity && v <= highestVelocity;
    }
};

// The curve's name in stored files; the default has none because it is never written.
inline std::string_view velocityCurveName(VelocityCurve curve) {
    switch (curve) {
    case VelocityCurve::soft:
        return "soft";
    case VelocityCurve::hard:
        return "hard";
    case VelocityCurve::fixed:
        return "fixed";
    case VelocityCurve::linear:
        break;
    }
    return "linear";
}

inline std::optional<VelocityCurve> velocityCurveNamed(std::string_view name) {
    for (auto curve :
         {VelocityCurve::linear, VelocityCurve::soft, VelocityCurve::hard, VelocityCurve::fixed}) {
        if (velocityCurveName(curve) == name) return curve;
    }
    return {};
}

} // namespace tessiro
