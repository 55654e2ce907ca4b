#pragma once

#include "audio/RenderPlan.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessiro {

// The render side of instruments that left their slot but ring out: each tail of the plan
// renders into its slot's block at the gain it left with, until its output has stayed below
// -90 dBFS for 100 ms or its limit is reached (faded out over the last 10 ms). From then on it
// is not rendered again and counts as ended, for the main thread to take it out of the plan.
class TailMixer {
public:
    TailMixer(std::uint32_t blockFrames, double sampleRate);

    static constexpr float quietLevel = 3.1622777e-5f; // -90 dBFS
    static constexpr double quietSeconds = 0.1;
    static constexpr double fadeSeconds = 0.01;

    // Render thread: never blocks or allocates. Starts the tails that render elsewhere, as the
    // engine does for its slots, and returns the slots that tails ring into this block, one bit
    // each.
    std::uint32_t beginRender(const RenderPlan& plan, std::uint32_t frames) noexcept;
    // Adds the slot's tails to its block.
    void mixInto(const RenderPlan& plan, std::size_t slot, float* left, float* right,
                 std::uint32_t frames) noexcept;

    // Main thread: whether the tail with this attachment, in that place of the plan, has ended.
    bool hasEnded(std::size_t place, std::uint32_t attachment) const;
    // What the mixer keeps for every tail there may be, allocated once.
    std::size_t bytes() const;

private:
    struct Place {
        // Render thread only.
        std::uint32_t attachment = 0; // the tail this state belongs to
        std::uint64_t age = 0;        // frames rendered
        std::uint64_t quiet = 0;      // frames in a row below the quiet level
        bool ended = false;
        // Written by the render thread once the tail has ended.
        std::atomic<std::uint32_t> endedAttachment{0};
    };

    bool rings(const RenderPlan::Tail& tail, const Place& place) const noexcept;
    void mixOne(const RenderPlan::Tail& tail, Place& place, float* left, float* right,
                std::uint32_t frames) noexcept;
    void end(Place& place) noexcept;

    const std::uint64_t quietFrames_;
    const std::uint64_t fadeFrames_;
    // One block shared by all tails: they render one after the other.
    std::vector<float> left_, right_;
    std::array<Place, RenderPlan::tailCapacity> places_;
};

} // namespace tessiro
