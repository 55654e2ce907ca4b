#pragma once

#include "platform/AudioSystem.h"

#include <cmath>
#include <cstdint>

namespace tessiro {

// The transport as a plug-in instance sees it at the first frame of the current render cycle.
struct MusicalContext {
    static constexpr int beatsPerBar = 4; // the time signature is always 4/4
    static constexpr int beatUnit = 4;
    static constexpr unsigned changedFlag = 1;
    static constexpr unsigned movingFlag = 2;

    double tempo = 120;        // quarter-note beats per minute
    double beat = 0;           // beats from the start of bar 1
    double samples = 0;        // samples from the start of bar 1
    double sampleRate = 48000; // of the output
    bool playing = false;      // the position moves during this cycle
    bool changed = false;      // Play or Stop took effect at this cycle
    std::uint64_t cycle = 0;   // counts cycles: every piece of one cycle sees the same number

    // Where the current bar began, in beats.
    double measureDownbeat() const noexcept { return std::floor(beat / beatsPerBar) * beatsPerBar; }
    // Samples until the next whole beat, 0 on a beat.
    long sampleOffsetToNextBeat() const noexcept {
        const double toNextBeat = std::ceil(beat) - beat;
        return toNextBeat == 0 ? 0 : std::lround(toNextBeat * 60.0 / tempo * sampleRate);
    }
    // movingFlag while playing, with changedFlag in the cycle Play or Stop took effect; never
    // recording or cycling.
    unsigned transportFlags() const noexcept {
        return (playing ? movingFlag : 0u) | (changed ? changedFlag : 0u);
    }

    // The same context `frames` further into the cycle (long cycles are rendered in pieces).
    MusicalContext advancedBy(std::uint32_t frames) const noexcept {
        MusicalContext later = *this;
        if (playing && sampleRate > 0) {
            later.beat += frames / sampleRate * tempo / 60.0;
            later.samples += frames;
        }
        return later;
    }
};

// What a connected plug-in instance reads its musical context from: the host's transport.
class TransportSource {
public:
    virtual ~TransportSource() = default;
    // Render thread: never blocks or allocates.
    virtual MusicalContext musicalContext() const noexcept = 0;
};

// Where more render observers than the audio system's one are installed: the engine while the
// host runs. Main thread.
class RenderNotifier {
public:
    virtual ~RenderNotifier() = default;
    // 0 when installed, otherwise a status code for the diagnostic line.
    virtual int addRenderObserver(RenderObserver& observer) = 0;
    // Returns once the render thread no longer calls the observer.
    virtual void removeRenderObserver(RenderObserver& observer) = 0;
};

} // namespace tessiro
