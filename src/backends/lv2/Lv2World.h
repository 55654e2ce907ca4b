#pragma once

#include "util/XdgPaths.h"

#include <lilv/lilv.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace tessiro {

// The lilv world with the nodes every part of the backend asks about. lilv is not thread-safe:
// every call that touches the world (queries, nodes, states parsed or written) holds mutex().
// A plug-in's own instantiate, activate and cleanup run outside it (see Lv2Library), so a slow
// plug-in holds back nobody who reads the world. Instances keep the world alive through a
// shared pointer.
class Lv2World {
public:
    // lv2Path replaces LV2_PATH when given (tests add their own bundles this way).
    explicit Lv2World(const std::optional<std::string>& lv2Path = std::nullopt);
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;

    LilvWorld* world() const { return world_; }
    std::mutex& mutex() { return mutex_; }

    struct Nodes {
        LilvNode* instrumentPlugin;
        LilvNode* rdfType;
        LilvNode* doapName;
        LilvNode* inputPort;
        LilvNode* outputPort;
        LilvNode* audioPort;
        LilvNode* controlPort;
        LilvNode* cvPort;
        LilvNode* atomPort;
        LilvNode* atomSupports;
        LilvNode* midiEvent;
        LilvNode* connectionOptional;
        LilvNode* requiredOption;
        LilvNode* minimumSize;
    };
    const Nodes& nodes() const { return nodes_; }

    // Where plug-ins keep the files of their states, one folder per plug-in below it
    // (applicationSupportFolder()/lv2-files unless set). Both hold mutex().
    const std::filesystem::path& filesFolder() const { return filesFolder_; }
    void setFilesFolder(std::filesystem::path folder) { filesFolder_ = std::move(folder); }
    // The folder that the files folders named in states are inside (applicationSupportFolder()
    // unless set). Both hold mutex().
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    void setDataFolder(std::filesystem::path folder) { dataFolder_ = std::move(folder); }

    // Where user presets are saved (userLv2Folder() unless set). Both hold mutex().
    const std::filesystem::path& presetFolder() const { return presetFolder_; }
    void setPresetFolder(std::filesystem::path folder) { presetFolder_ = std::move(folder); }

private:
    LilvWorld* world_;
    std::mutex mutex_;
    std::filesystem::path filesFolder_;
    std::filesystem::path dataFolder_ = applicationSupportFolder();
    std::filesystem::path presetFolder_ = userLv2Folder();
    Nodes nodes_;
};

} // namespace tessiro
