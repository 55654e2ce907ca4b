#pragma once

#include "audio/GainStage.h"
#include "audio/SlotHandover.h"
#include "audio/TapRing.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace tessiro {

// Everything the render thread touches for one slot besides its plan entry.
struct SlotRenderState {
    SlotRenderState(std::uint32_t blockFrames, std::uint32_t tapFrames, std::size_t tapBlocks)
        : left(blockFrames), right(blockFrames), tap(tapFrames, tapBlocks) {}

    // Written by the main thread.
    std::atomic<std::uint64_t> gain{GainWord{}.pack()};
    std::atomic<int> pauseDepth{0}; // > 0: the render thread leaves the instrument alone
    SlotHandover handover;          // the instrument lent to the main thread between cycles
    // Written by the render thread: blocks silenced because they held NaN or infinity.
    std::atomic<std::uint64_t> invalidBlocks{0};
    // Written by the render thread, taken by the meter tick: peak bits since the last take.
    std::atomic<std::uint32_t> peakBits{0};

    // Render thread only.
    std::uint32_t playingAttachment = 0; // 0: nothing played last block
    float appliedGain = 1;               // gain at the end of the last block
    std::vector<float> left, right;      // the slot's block after its gain stage, when kept
    // What this block added to the sum: the block before its gain and the gain ramp applied
    // (the instrument's own buffers, or `left` and `right` at unity); null when nothing.
    const float* heardLeft = nullptr;
    const float* heardRight = nullptr;
    float heardFrom = 1;
    float heardTo = 1;

    TapRing tap; // render thread writes, tap thread reads
};

} // namespace tessiro
