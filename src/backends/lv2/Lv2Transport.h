#pragma once

#include "backends/lv2/AtomSequence.h"
#include "platform/Transport.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tessiro {

// What a plug-in gets of the host's transport once connected to it: a time:Position object at
// frame 0 of every atom input that supports one, whenever tempo, speed or position jumped (and
// once after connecting, and for every piece of a long cycle), and the values of the control
// ports designated time:beatsPerMinute and time:speed before every run.
class Lv2Transport {
public:
    // While the plug-in is being connected, world lock held.
    explicit Lv2Transport(LilvWorld* world);
    ~Lv2Transport();
    Lv2Transport(const Lv2Transport&) = delete;
    Lv2Transport& operator=(const Lv2Transport&) = delete;

    // While the plug-in is being connected: an input port and the buffer it is connected to.
    void considerAtomInput(const LilvPlugin* plugin, const LilvPort* port, AtomSequence& buffer);
    void considerControlInput(const LilvPlugin* plugin, const LilvPort* port, float& value);

    // Main thread, before the instance renders.
    void connect(const TransportSource& source) { source_.store(&source); }
    bool isConnected() const { return source_.load() != nullptr; }
    // Main thread, while the instance does not render, or the render thread: the plug-in was
    // reset or skipped a piece, so the next piece it runs is told again.
    void tellAgain() { tellAgain_.store(true); }

    // Render thread: never blocks or allocates. The start of a render() call of `frames`.
    void beginRender(std::uint32_t frames) noexcept {
        if (const TransportSource* source = source_.load()) beginRenderFrom(*source, frames);
    }
    // Render thread: never blocks or allocates. The start of the piece at `offset` within the
    // render() call, after the atom inputs were cleared.
    void deliver(std::uint32_t offset) noexcept {
        if (source_.load()) deliverPosition(offset);
    }

private:
    void beginRenderFrom(const TransportSource& source, std::uint32_t frames) noexcept;
    void deliverPosition(std::uint32_t offset) noexcept;
    void writePosition(const MusicalContext& context) noexcept;

    LilvNode* positionNode_;
    LilvNode* designationNode_;
    LilvNode* tempoNode_;
    LilvNode* speedNode_;
    std::vector<AtomSequence*> positionInputs_;
    std::vector<float*> tempoPorts_;
    std::vector<float*> speedPorts_;

    std::atomic<const TransportSource*> source_{nullptr};
    std::atomic<bool> tellAgain_{false};

    // Render thread only.
    MusicalContext renderContext_;  // at the first frame of the current render() call
    std::uint64_t cycle_ = ~0ull;   // the cycle renderContext_ belongs to
    std::uint32_t cycleFrames_ = 0; // frames of that cycle rendered so far
    std::uint32_t callOffset_ = 0;  // frames of that cycle before this render() call
    bool sent_ = false;
    double sentTempo_ = 0;
    bool sentPlaying_ = false;
    LV2_Atom_Forge forge_;
    alignas(8) std::array<std::uint8_t, 256> positionBuffer_{};
    struct Urids {
        LV2_URID position, frame, speed, bar, barBeat, beat, beatUnit, beatsPerBar, beatsPerMinute;
    } urids_;
};

} // namespace tessiro
