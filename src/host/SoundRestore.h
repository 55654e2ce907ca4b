#pragma once

#include "platform/SharedTypes.h"
#include "util/PlistValue.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tessiro {

class EngineLifecycle;
class InstrumentSlot;
class PluginInstance;

// Gives a slot's running instance another sound without a dropout in that slot: a sound the
// instance already has is left alone; a changed one is parsed while the slot plays on and
// applied in the idle part of a period (at once by a plug-in that restores while it renders).
// Remembers, per slot, the sound its instance was last given or saved with. Main thread.
class SoundRestore {
public:
    explicit SoundRestore(EngineLifecycle& lifecycle);

    // The instance now plays this sound: it was just applied to it or captured from it.
    void remember(int slot, const std::shared_ptr<PluginInstance>& instance,
                  const PlistDictionary& state);
    // Whether the slot's instance plays this sound, unchanged since it was given or saved.
    bool hasSound(const InstrumentSlot& slot, const PlistDictionary& state) const;

    enum class Outcome {
        unchanged, // the instance had the sound: nothing was applied
        applied,
        refused, // no instance, or the render thread did not let go of it
    };
    Outcome restore(InstrumentSlot& slot, const PlistDictionary& state);

private:
    struct Known {
        std::weak_ptr<PluginInstance> instance;
        std::uint64_t edits = 0;
        PlistDictionary state;
    };
    EngineLifecycle& lifecycle_;
    std::array<Known, slotCount> known_;
};

} // namespace tessiro
