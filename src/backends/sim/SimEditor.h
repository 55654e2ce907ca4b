#pragma once

#include "platform/PluginEditor.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

// An editor over parameters a test gives, without a view or presets; a value set reads back as
// set (clamped into its range), as a plug-in's port does.
class SimEditor final : public PluginEditor {
public:
    explicit SimEditor(std::vector<ParameterInfo> parameters) : parameters_(std::move(parameters)) {
        for (const ParameterInfo& p : parameters_)
            values_[p.index] = p.defaultValue;
    }

    std::vector<ParameterInfo> parameters() const override { return parameters_; }
    float parameterValue(std::uint32_t index) const override {
        auto it = values_.find(index);
        return it == values_.end() ? 0.0f : it->second;
    }
    void setParameter(std::uint32_t index, float value) override {
        for (const ParameterInfo& p : parameters_) {
            if (p.index != index) continue;
            values_[index] = value < p.minimum ? p.minimum : value > p.maximum ? p.maximum : value;
            ++sets_;
        }
    }
    std::vector<PresetInfo> presets() const override { return {}; }
    bool applyPreset(const std::string&) override { return false; }
    std::optional<std::string> savePreset(const std::string&) override { return std::nullopt; }
    bool hasOwnView() const override { return false; }
    std::unique_ptr<PluginView> createView(std::uintptr_t, EditorCallbacks) override {
        return nullptr;
    }

    // Times a value reached the plug-in.
    int sets() const { return sets_; }

private:
    std::vector<ParameterInfo> parameters_;
    std::map<std::uint32_t, float> values_;
    int sets_ = 0;
};

} // namespace tessiro
