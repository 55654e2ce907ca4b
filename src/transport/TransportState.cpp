#include "transport/TransportState.h"

#include <cmath>
#include <utility>

namespace tessiro {

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
constexpr double relocationBeats = 0.01;
} // namespace

// Render thread: never blocks or allocates.
void TransportState::willRender(const AudioCycle& cycle) noexcept {
    if (cycle.frames == 0) return;
    if (followServer.load(relaxed) && cycle.transport) {
        follow(cycle.transport->query(), cycle.frames);
    } else {
        advance(cycle.frames);
    }
    cycles.fetch_add(1, relaxed);
}

// Render thread: never blocks or allocates.
void TransportState::willRender(std::uint32_t frames) noexcept {
    AudioCycle cycle;
    cycle.frames = frames;
    willRender(cycle);
}

// Render thread: never blocks or allocates.
void TransportState::advance(std::uint32_t frames) noexcept {
    beat.store(beat.load(relaxed) + beatAdvance.load(relaxed), relaxed);
    samples.store(samples.load(relaxed) + sampleAdvance.load(relaxed), relaxed);

    const std::uint64_t c = command.load(relaxed);
    // Back from following the server: the commands decide again, from where it left off.
    const bool taken = c != seenCommand.load(relaxed) || std::exchange(following_, false);
    changed.store(taken, relaxed);
    if (taken) {
        seenCommand.store(c, relaxed);
        playing.store(c % 2 == 1, relaxed);
        // Play always starts from the beginning of bar 1; Stop keeps the position.
        if (c % 2 == 1) {
            beat.store(0, relaxed);
            samples.store(0, relaxed);
        }
    }
    const double t = requestedTempo.load(relaxed);
    tempo.store(t, relaxed);
    if (playing.load(relaxed)) {
        sampleAdvance.store(frames, relaxed);
        beatAdvance.store(frames / sampleRate.load(relaxed) * t / 60.0, relaxed);
    } else {
        sampleAdvance.store(0, relaxed);
        beatAdvance.store(0, relaxed);
    }
}

// Render thread: never blocks or allocates.
void TransportState::follow(const ServerTransport& server, std::uint32_t frames) noexcept {
    const double rate = sampleRate.load(relaxed);
    const double t = server.hasBeats && server.beatsPerMinute > 0 ? server.beatsPerMinute
                                                                  : requestedTempo.load(relaxed);
    const double position = server.hasBeats ? server.beat : server.frame / rate * t / 60.0;
    const double expected = beat.load(relaxed) + beatAdvance.load(relaxed);
    // A relocation, a start or a stop by another program is a jump the plug-ins must hear;
    // a timebase master's ticks are coarser than our advance, which is no jump.
    const bool jumped = !following_ || server.rolling != playing.load(relaxed) ||
                        std::abs(position - expected) > relocationBeats;
    following_ = true;
    seenCommand.store(command.load(relaxed), relaxed);
    changed.store(jumped, relaxed);
    playing.store(server.rolling, relaxed);
    tempo.store(t, relaxed);
    beat.store(position, relaxed);
    samples.store(double(server.frame), relaxed);
    sampleAdvance.store(server.rolling ? frames : 0, relaxed);
    beatAdvance.store(server.rolling ? frames / rate * t / 60.0 : 0, relaxed);
}

// Render thread: never blocks or allocates.
MusicalContext TransportState::musicalContext() const noexcept {
    MusicalContext context;
    context.tempo = tempo.load(relaxed);
    context.beat = beat.load(relaxed);
    context.samples = samples.load(relaxed);
    context.sampleRate = sampleRate.load(relaxed);
    context.playing = playing.load(relaxed);
    context.changed = changed.load(relaxed);
    context.cycle = cycles.load(relaxed);
    return context;
}

} // namespace tessiro
