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
};

// Main thread: a copy of the latest plan to edit, published when the edit goes out of scope.
class RenderPlanEdit {
public:
    explicit RenderPlanEdit(RealtimeSnapshot<RenderPlan>& snapshot)
        : snapshot_(snapshot),
          next_(snapshot.latest() ? std::make_unique<RenderPlan>(*snapshot.latest())
                                  : std::make_unique<RenderPlan>()) {}
    ~RenderPlanEdit() { snapshot_.publish(std::move(next_)); }
    RenderPlanEdit(const RenderPlanEdit&) = delete;
    RenderPlanEdit& operator=(const RenderPlanEdit&) = delete;

    RenderPlan* operator->() { return next_.get(); }

private:
    RealtimeSnapshot<RenderPlan>& snapshot_;
    std::unique_ptr<RenderPlan> next_;
};

} // namespace tessiro
