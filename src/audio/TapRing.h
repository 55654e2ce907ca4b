#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessiro {

// Stereo blocks from the render thread to a tap thread, in order, without locks or allocation.
// One writer, one reader. Each block is stored contiguously; a block that does not fit is
// dropped and counted, never waited for.
class TapRing {
public:
    struct Block {
        const float* left = nullptr;
        const float* right = nullptr;
        std::uint32_t frames = 0;
        std::int64_t sampleTime = 0;
        std::uint64_t hostTime = 0;
    };

    // Main thread, before either side runs.
    TapRing(std::uint32_t capacityFrames, std::size_t capacityBlocks);
    TapRing(const TapRing&) = delete;
    TapRing& operator=(const TapRing&) = delete;

    // Render thread: never blocks or allocates. False (and counted) when the block is dropped.
    bool push(const float* left, const float* right, std::uint32_t frames, std::int64_t sampleTime,
              std::uint64_t hostTime) noexcept;

    // Reader: hands the oldest block to fn, then gives its room back. False when empty.
    template <class Fn> bool pop(Fn&& fn) {
        // Acquire pairs with the writer's release: the block's samples and record are complete.
        if (blocksRead_ == blocksPublished_.load(std::memory_order_acquire)) return false;
        const Record& r = records_[blocksRead_ % records_.size()];
        std::size_t offset = r.start % capacityFrames_;
        fn(Block{left_.data() + offset, right_.data() + offset, r.frames, r.sampleTime,
                 r.hostTime});
        ++blocksRead_;
        // Release: fn's reads of the samples happen before the writer may reuse their room.
        blocksConsumed_.store(blocksRead_, std::memory_order_release);
        return true;
    }

    std::uint64_t dropped() const { return dropped_.load(std::memory_order_acquire); }
    // Blocks pushed so far, and blocks the reader has finished with.
    std::uint64_t published() const { return blocksPublished_.load(std::memory_order_acquire); }
    std::uint64_t consumed() const { return blocksConsumed_.load(std::memory_order_acquire); }
    std::uint32_t capacityFrames() const { return capacityFrames_; }

private:
    struct Record {
        std::uint64_t start = 0; // frames written before this block (its offset is modulo)
        std::uint32_t frames = 0;
        std::int64_t sampleTime = 0;
        std::uint64_t hostTime = 0;
    };

    const std::uint32_t capacityFrames_;
    std::vector<float> left_, right_;
    std::vector<Record> records_;

    // Hand-off indices: the writer publishes blocks, the reader gives them back.
    std::atomic<std::uint64_t> blocksPublished_{0};
    std::atomic<std::uint64_t> blocksConsumed_{0};
    std::atomic<std::uint64_t> dropped_{0};

    // Writer only.
    std::uint64_t blocksWritten_ = 0;
    std::uint64_t framesWritten_ = 0;
    // Reader only.
    std::uint64_t blocksRead_ = 0;
};

} // namespace tessiro
