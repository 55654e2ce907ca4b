#pragma once

#include "platform/AudioSystem.h"
#include "platform/Transport.h"

#include <atomic>
#include <cstdint>

namespace tessiro {

// The record the render thread advances once per cycle and connected plug-ins read. Allocated
// once, it never moves. Only the main thread writes requestedTempo and command (and sampleRate
// while no render observer is installed); only the render thread writes the rest. Relaxed
// atomics suffice: each field is read and written whole, and nothing needs ordering between
// fields across the threads.
struct TransportState final : RenderObserver, TransportSource {
    std::atomic<double> requestedTempo{120};
    // Each Play and each Stop adds 1: odd means playing is requested, and two commands within
    // one cycle are never lost (the parity tells the last one).
    std::atomic<std::uint64_t> command{0};
    std::atomic<std::uint64_t> seenCommand{0};
    std::atomic<bool> playing{false};
    std::atomic<bool> changed{false};
    std::atomic<double> tempo{120};
    std::atomic<double> beat{0};    // at the first frame of the current cycle
    std::atomic<double> samples{0}; // at the first frame of the current cycle
    std::atomic<double> beatAdvance{0};
    std::atomic<double> sampleAdvance{0};
    std::atomic<double> sampleRate{48000};
    std::atomic<std::uint64_t> cycles{0}; // cycles advanced so far
    // Written by the main thread: the audio server's transport decides playing, position and,
    // when it has a timebase master, the tempo; commands wait.
    std::atomic<bool> followServer{false};

    // Render thread: never blocks or allocates. The advance of one cycle.
    void willRender(const AudioCycle& cycle) noexcept override;
    void didRender(const AudioCycle&) noexcept override {}
    // Render thread: never blocks or allocates. The same for a cycle of `frames` frames without
    // a server transport.
    void willRender(std::uint32_t frames) noexcept;
    // Render thread: never blocks or allocates.
    MusicalContext musicalContext() const noexcept override;

private:
    void advance(std::uint32_t frames) noexcept;
    void follow(const ServerTransport& server, std::uint32_t frames) noexcept;
    bool following_ = false; // render thread only
};

} // namespace tessiro
