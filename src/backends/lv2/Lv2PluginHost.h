#pragma once

#include "platform/PluginHost.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessiro {

class Lv2World;

// The installed LV2 instruments, and instances of them created on worker threads.
class Lv2PluginHost final : public PluginHost {
public:
    // Component type of every instrument: 'aumu'.
    static constexpr std::uint32_t instrumentType = 0x61756D75;

    // Main thread. Scans the bundles on LV2_PATH (or on `lv2Path` when given). Out-of-process
    // instances run in `bridgePath`, by default the tessiro-bridge beside this executable.
    // With `catalogueCache`, what instruments() learns is kept there for the next start.
    explicit Lv2PluginHost(const std::optional<std::string>& lv2Path = std::nullopt,
                           std::optional<std::string> bridgePath = std::nullopt,
                           std::optional<std::filesystem::path> catalogueCache = std::nullopt);
    // Waits for instantiations still under way.
    ~Lv2PluginHost() override;

    std::vector<PluginComponent> instruments() override;
    void setUnavailableHandler(UnavailableHandler handler) override;
    void setNominalFramesToRender(std::uint32_t frames) override { nominalFrames_ = frames; }
    void instantiate(const PluginComponent& component, bool outOfProcess, double sampleRate,
                     Completion completion) override;

    const std::shared_ptr<Lv2World>& world() const { return world_; }
    // Main thread: where instances made from now on keep the files of their states.
    void setFilesFolder(const std::string& folder);
    // Main thread: the folder that the files folders of states are named inside (the state
    // folder).
    void setDataFolder(const std::filesystem::path& folder);

private:
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    };
    void joinFinishedJobs();

    std::shared_ptr<Lv2World> world_;
    std::optional<std::string> lv2Path_;
    std::optional<std::filesystem::path> catalogueCache_;
    std::string bridgePath_;
    std::vector<Job> jobs_;
    std::uint32_t nominalFrames_ = maximumFramesToRender;
    // Shared with the jobs, which tell it from their threads.
    struct Unavailable {
        std::mutex mutex;
        UnavailableHandler handler;
    };
    std::shared_ptr<Unavailable> unavailable_ = std::make_shared<Unavailable>();
};

} // namespace tessiro
