#pragma once

#include "platform/PluginHost.h"
#include "platform/SharedTypes.h"
#include "util/RealtimeSnapshot.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tessiro {

// What the render thread plays, per slot: the source of its sound (a plug-in instance, or
// anything else that renders like one, such as the EXT IN source) and which attachment it is.
// Immutable once published; the instances it shares die with the last plan on the main thread.
struct RenderPlan {
    struct Slot {
        std::shared_ptr<PluginInstance> source;
        std::uint32_t attachment = 0;
    };
    std::array<Slot, slotCount> slots;

    // An instrument that left its slot but rings out into it (see TailMixer).
    struct Tail {
        std::shared_ptr<PluginInstance> source; // null: the place is free
        std::uint32_t attachment = 0;           // the one it had in its slot
        int slot = 0;
        float gain = 1;                // linear, as its slot had it when it left
        std::uint64_t limitFrames = 0; // rings no longer than this
    };
    static constexpr std::size_t tailCapacity = 2 * slotCount;
    std::array<Tail, tailCapacity> tails;
    static_assert(tailCapacity <= 32);
    // Bit i set when tails[i] holds an instrument, so that the render thread visits only those.
    std::uint32_t heldTails = 0;
    // Bit i set when slot i's instrument renders elsewhere and is started ahead of the others.
    std::uint32_t aheadSlots = 0;

    // Main thread, as an edit is published: what the render thread reads summed up.
    void summarise() {
        heldTails = aheadSlots = 0;
        for (std::size_t i = 0; i < tailCapacity; ++i) {
            if (tails[i].source) heldTails |= 1u << i;
        }
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].source && slots[i].source->rendersElsewhere()) aheadSlots |= 1u << i;
        }
    }
};

// Main thread: a copy of the latest plan to edit, published when the edit goes out of scope.
class RenderPlanEdit {
public:
    explicit RenderPlanEdit(RealtimeSnapshot<RenderPlan>& snapshot)
        : snapshot_(snapshot),
          next_(snapshot.latest() ? std::make_unique<RenderPlan>(*snapshot.latest())
                                  : std::make_unique<RenderPlan>()) {}
    ~RenderPlanEdit() {
        next_->summarise();
        snapshot_.publish(std::move(next_));
    }
    RenderPlanEdit(const RenderPlanEdit&) = delete;
    RenderPlanEdit& operator=(const RenderPlanEdit&) = delete;

    RenderPlan* operator->() { return next_.get(); }

private:
    RealtimeSnapshot<RenderPlan>& snapshot_;
    std::unique_ptr<RenderPlan> next_;
};

} // namespace tessiro
