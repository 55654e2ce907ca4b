/*
 * Renders instruments that have left their slot and adds them to that slot's block until they fall
 * quiet, reach their limit or produce a non-finite sample. For a block, beginRender() starts the
 * ringing tails, then mixInto() picks those of one slot and mixOne() renders and adds them. State
 * is kept per place in the plan but belongs to an attachment, so a new attachment starts afresh,
 * and an end is passed to the main thread through an atomic.
 */
#include "audio/TailMixer.h"

#include "audio/GainStage.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tessiro {

// At 48000 Hz this gives 4800 quiet frames and 480 fade frames. The fade is at least one frame
// because mixOne() divides by it.
TailMixer::TailMixer(std::uint32_t blockFrames, double sampleRate)
    : quietFrames_(std::uint64_t(std::ceil(quietSeconds * sampleRate))),
      fadeFrames_(std::max<std::uint64_t>(1, std::uint64_t(fadeSeconds * sampleRate))),
      left_(blockFrames), right_(blockFrames) {}

std::size_t TailMixer::bytes() const {
    return sizeof(*this) + (left_.capacity() + right_.capacity()) * sizeof(float);
}

bool TailMixer::hasEnded(std::size_t place, std::uint32_t attachment) const {
    return place < places_.size() &&
           places_[place].endedAttachment.load(std::memory_order_acquire) == attachment;
}

// Render thread: never blocks or allocates.
bool TailMixer::rings(const RenderPlan::Tail& tail, const Place& place) const noexcept {
    // An ended flag counts only for the attachment it was set for: when a new tail reuses the
    // place, the flag is stale until mixOne() resets it.
    return tail.source && !(place.attachment == tail.attachment && place.ended);
}

// Render thread: never blocks or allocates.
std::uint32_t TailMixer::beginRender(const RenderPlan& plan, std::uint32_t frames) noexcept {
    std::uint32_t ringing = 0;
    // Each step clears the lowest set bit: 0b0110 visits place 1, then place 2, then stops.
    for (std::uint32_t held = plan.heldTails; held != 0; held &= held - 1) {
        const auto i = std::size_t(std::countr_zero(held));
        const RenderPlan::Tail& tail = plan.tails[i];
        if (rings(tail, places_[i])) {
            tail.source->beginRender(std::min(maximumFramesToRender, frames));
            ringing |= 1u << tail.slot;
        }
    }
    return ringing;
}

// Render thread: never blocks or allocates.
void TailMixer::mixInto(const RenderPlan& plan, std::size_t slot, float* left, float* right,
                        std::uint32_t frames) noexcept {
    for (std::uint32_t held = plan.heldTails; held != 0; held &= held - 1) {
        const auto i = std::size_t(std::countr_zero(held));
        const RenderPlan::Tail& tail = plan.tails[i];
        if (std::size_t(tail.slot) == slot && tail.source)
            mixOne(tail, places_[i], left, right, frames);
    }
}

// Render thread: never blocks or allocates.
void TailMixer::mixOne(const RenderPlan::Tail& tail, Place& place, float* left, float* right,
                       std::uint32_t frames) noexcept {
    if (place.attachment != tail.attachment) {
        place.attachment = tail.attachment;
        place.age = place.quiet = 0;
        place.ended = false;
    }
    if (place.ended) return;
    frames = std::min<std::uint32_t>(frames, std::uint32_t(left_.size()));
    PluginInstance::RenderedBlock block{left_.data(), right_.data()};
    if (frames <= maximumFramesToRender) {
        block = tail.source->renderInPlace(frames, left_.data(), right_.data());
    } else {
        for (std::uint32_t done = 0; done < frames;) {
            std::uint32_t n = std::min(maximumFramesToRender, frames - done);
            tail.source->render(n, left_.data() + done, right_.data() + done);
            done += n;
        }
    }
    // A broken sound is not worth its tail.
    if (!allFinite(block.left, block.right, frames)) return end(place);

    const std::uint64_t limit = tail.limitFrames;
    // With a limit of 48000 and a fade of 480 frames, the fade starts at frame 47520 at full gain,
    // is at 1/480 on frame 47999 and gives zero from 48000 on. A limit shorter than the fade
    // starts part way down: 240 begins at half gain.
    const std::uint64_t fadeStart = limit > fadeFrames_ ? limit - fadeFrames_ : 0;
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::uint64_t t = place.age + f;
        float gain = tail.gain;
        if (t >= fadeStart) gain *= t < limit ? float(limit - t) / float(fadeFrames_) : 0.f;
        const float l = block.left[f] * gain;
        const float r = block.right[f] * gain;
        left[f] += l;
        right[f] += r;
        if (std::fabs(l) < quietLevel && std::fabs(r) < quietLevel) {
            ++place.quiet;
        } else {
            place.quiet = 0;
        }
    }
    place.age += frames;
    // Checked once per block, so a tail can run past its limit within a block, but silently. The
    // quiet run is measured after the gain and carries over from block to block.
    if (place.quiet >= quietFrames_ || place.age >= limit) end(place);
}

// Render thread: never blocks or allocates.
void TailMixer::end(Place& place) noexcept {
    place.ended = true;
    place.endedAttachment.store(place.attachment, std::memory_order_release);
}

} // namespace tessiro
