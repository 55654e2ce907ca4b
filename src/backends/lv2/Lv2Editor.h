#pragma once

#include "backends/lv2/Lv2Messages.h"
#include "platform/PluginEditor.h"

#include <cstdint>
#include <map>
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
    std::vector<ParameterInfo> outputs() const override { return outputs_; }
    float parameterValue(std::uint32_t index) const override;
    void setParameter(std::uint32_t index, float value) override;

    std::vector<FileParameterInfo> fileParameters() const override { return files_; }
    std::string fileParameterValue(const std::string& uri) const override;
    bool setFileParameter(const std::string& uri, const std::string& path) override;
    void update() override;

    std::vector<PresetInfo> presets() const override;
    bool applyPreset(const std::string& uri) override;
    bool canSavePresets() const override { return true; }
    std::optional<std::string> savePreset(const std::string& name) override;

    // For the plug-in's own editor while it is open: the plug-in's atom messages that update()
    // took since the last call, oldest first.
    void viewOpened(bool open);
    std::vector<Lv2Messages::Message> takeViewMessages();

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
    bool isFileParameter(const std::string& uri) const;

    Lv2Instance& instance_;
    std::vector<ParameterInfo> parameters_;
    std::vector<ParameterInfo> outputs_;
    std::vector<FileParameterInfo> files_;
    std::map<std::string, std::string> fileValues_; // by parameter URI
    std::optional<ViewDescription> view_;
    bool viewOpen_ = false;
    std::vector<Lv2Messages::Message> forView_;
};

} // namespace tessiro
