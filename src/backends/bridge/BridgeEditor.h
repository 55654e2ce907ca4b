#pragma once

#include "platform/PluginEditor.h"
#include "util/Bytes.h"

#include <lilv/lilv.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

class BridgeInstance;
class Lv2World;

// The automatic editor's view of a plug-in in its own process. What the plug-in offers (its
// ports, files and presets) is read from Tessiro's own LV2 world; only values travel: changes
// as messages the bridge applies at the start of a cycle, and the values the bridge publishes
// in the shared block. Whatever the bridge says is checked before it is shown. Main thread;
// lives no longer than the instance.
class BridgeEditor final : public PluginEditor {
public:
    // Null when the world does not know the plug-in.
    static std::unique_ptr<BridgeEditor>
    create(BridgeInstance& instance, std::shared_ptr<Lv2World> world, const std::string& pluginUri);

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

    // Whether changes made here are still on their way to the bridge.
    bool changesUnderway() const { return !pending_.empty(); }

    bool hasOwnView() const override { return false; }
    std::unique_ptr<PluginView> createView(std::uintptr_t, EditorCallbacks) override {
        return nullptr;
    }

    // The bridge's answer to getFiles, checked against the files the plug-in takes: absent
    // when it is malformed or names anything else.
    static std::optional<std::map<std::string, std::string>>
    readFiles(const Bytes& answer, const std::vector<FileParameterInfo>& files);
    // The bridge's answer to savePreset: the preset's file when it lies in a bundle directly
    // inside `folder`; absent otherwise.
    static std::optional<std::filesystem::path>
    readSavedPreset(const Bytes& answer, const std::filesystem::path& folder);

private:
    BridgeEditor(BridgeInstance& instance, std::shared_ptr<Lv2World> world,
                 const LilvPlugin* plugin);
    const ParameterInfo* findParameter(std::uint32_t index) const;
    void askFiles();

    BridgeInstance& instance_;
    std::shared_ptr<Lv2World> world_;
    const LilvPlugin* plugin_;
    std::vector<ParameterInfo> parameters_;
    std::vector<ParameterInfo> outputs_;
    std::vector<FileParameterInfo> files_;
    std::map<std::string, std::string> fileValues_; // by parameter URI
    std::uint32_t filesSeen_ = 0;
    struct Pending {
        float value;
        std::uint32_t sequence;
    };
    // Changes the bridge has not taken in yet, by port index: shown until it has.
    std::map<std::uint32_t, Pending> pending_;
};

} // namespace tessiro
