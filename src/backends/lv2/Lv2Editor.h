#pragma once

#include "platform/PluginEditor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

class Lv2Instance;

// Editing one LV2 instance: its input control ports, its presets, and its own X11 editor when
// it has one. Main thread; lives no longer than the instance.
class Lv2Editor final : public PluginEditor {
public:
    explicit Lv2Editor(Lv2Instance& instance);
    ~Lv2Editor() override;

    std::vector<ParameterInfo> parameters() const override { return parameters_; }
    float parameterValue(std::uint32_t index) const override;
    void setParameter(std::uint32_t index, float value) override;

    std::vector<PresetInfo> presets() const override;
    bool applyPreset(const std::string& uri) override;

    bool hasOwnView() const override { return view_.has_value(); }
    std::unique_ptr<PluginView> createView(std::uintptr_t parent,
                                           EditorCallbacks callbacks) override;

    // The editor of the plug-in that Tessiro can embed: only native X11 ones, so suil loads
    // none of its toolkit wrappers (the Qt 5 ones would clash with our Qt 6).
    struct ViewDescription {
        std::string uri;
        std::string bundlePath;
        std::string binaryPath;
    };

private:
    Lv2Instance& instance_;
    std::vector<ParameterInfo> parameters_;
    std::optional<ViewDescription> view_;
};

} // namespace tessiro
