#pragma once

#include <lilv/lilv.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessiro {

// Which audio outputs of a plug-in reach the slot's two sides. The plug-in's main output group
// when it declares one; otherwise every output, mixed down to stereo, so that a multi-output
// instrument (a drum kit with an output per drum) is heard whole.
class Lv2OutputMix {
public:
    // One audio output as the plug-in describes it: its port group and designation URIs, empty
    // when it names none.
    struct Port {
        std::string group;
        std::string designation;
    };
    // Output `output` (an index into the audio outputs, in port order) feeds these sides.
    struct Route {
        std::uint32_t output;
        bool left;
        bool right;
        bool operator==(const Route&) const = default;
    };

    // Under the plug-in world's lock: the audio outputs among `ports`, described.
    static std::vector<Port> describe(LilvWorld* world, const LilvPlugin* plugin,
                                      const std::vector<const LilvPort*>& outputs);
    // Under the plug-in world's lock: the plug-in's main output group, empty when none.
    static std::string mainGroupOf(LilvWorld* world, const LilvPlugin* plugin);
    static std::vector<Route> choose(const std::vector<Port>& outputs, std::string_view mainGroup);

    // Main thread, before the first mix().
    void setRoutes(std::vector<Route> routes);
    const std::vector<Route>& routes() const { return routes_; }

    // Render thread: never blocks or allocates. Writes frames [offset, offset + frames) of both
    // sides from the first `frames` samples of each output buffer.
    void mix(const std::vector<std::vector<float>>& outputs, std::uint32_t offset,
             std::uint32_t frames, float* left, float* right) const noexcept;

    // Render thread: true when each side is one output as it is, and which; the block can then
    // be read where the plug-in wrote it.
    bool direct(const std::vector<std::vector<float>>& outputs, const float*& left,
                const float*& right) const noexcept {
        if (copyLeft_ < 0) return false;
        left = outputs[static_cast<std::size_t>(copyLeft_)].data();
        right = outputs[static_cast<std::size_t>(copyRight_)].data();
        return true;
    }

private:
    std::vector<Route> routes_;
    // The common case, one output per side: copied, not summed.
    int copyLeft_ = -1;
    int copyRight_ = -1;
};

} // namespace tessiro
