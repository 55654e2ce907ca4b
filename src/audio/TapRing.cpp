#include "audio/TapRing.h"

#include <algorithm>

namespace tessiro {

TapRing::TapRing(std::uint32_t capacityFrames, std::size_t capacityBlocks)
    : capacityFrames_(capacityFrames), left_(capacityFrames), right_(capacityFrames),
      records_(capacityBlocks) {}

bool TapRing::push(const float* left, const float* right, std::uint32_t frames,
                   std::int64_t sampleTime, std::uint64_t hostTime) noexcept {
    if (frames == 0) return true;
    // Acquire pairs with the reader's release: it is done with every block it gave back, so
    // their room may be written again.
    std::uint64_t consumed = blocksConsumed_.load(std::memory_order_acquire);
    bool fits = frames <= capacityFrames_ && blocksWritten_ - consumed < records_.size();
    // A block never wraps: when the rest of the ring is too short it starts over at the
    // beginning, leaving the rest unused this lap.
    std::uint64_t start = framesWritten_;
    std::uint32_t offset = static_cast<std::uint32_t>(start % capacityFrames_);
    if (offset + frames > capacityFrames_) start += capacityFrames_ - offset;
    // Unread frames begin with the oldest unread block; the new one must end within a lap of it.
    if (fits && consumed != blocksWritten_)
        fits = start + frames <= records_[consumed % records_.size()].start + capacityFrames_;
    if (!fits) {
        dropped_.fetch_add(1, std::memory_order_acq_rel);
        return false;
    }
    offset = static_cast<std::uint32_t>(start % capacityFrames_);
    std::copy(left, left + frames, left_.begin() + offset);
    std::copy(right, right + frames, right_.begin() + offset);
    records_[blocksWritten_ % records_.size()] = Record{start, frames, sampleTime, hostTime};
    ++blocksWritten_;
    framesWritten_ = start + frames;
    // Release: the samples and the record above are visible before the block counts.
    blocksPublished_.store(blocksWritten_, std::memory_order_release);
    return true;
}

} // namespace tessiro
