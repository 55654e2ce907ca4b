#pragma once

#include "ext/ExtRing.h"
#include "platform/PluginHost.h"

#include <memory>

namespace tessiro {

// The EXT IN slot's sound as the engine sees it: an instrument that plays what the capture put
// into the ring. It holds the ring, so the ring outlives the capture while the engine plays it.
class ExtSource final : public PluginInstance {
public:
    explicit ExtSource(std::shared_ptr<ExtRing> ring) : ring_(std::move(ring)) {}

    void setMaximumFramesToRender(std::uint32_t) override {}
    int outputBusCount() const override { return 1; }
    bool setOutputFormat(double, int) override { return true; }
    std::optional<PlistDictionary> fullState() override { return std::nullopt; }
    void setFullState(const PlistDictionary&) override {}
    // Notes for EXT IN go out to its MIDI destination, never here.
    void receiveMidi(std::uint32_t, const std::uint8_t*, std::size_t) noexcept override {}
    // Render thread: never blocks longer than the capture's copy, never allocates.
    void render(std::uint32_t frames, float* left, float* right) noexcept override {
        ring_->read(left, right, frames);
    }

private:
    std::shared_ptr<ExtRing> ring_;
};

} // namespace tessiro
