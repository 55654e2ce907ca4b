#pragma once

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

class Lv2World;
class Lv2Worker;

// The host features one instance is given, alive as long as the instance.
class Lv2Features {
public:
    struct Block {
        double sampleRate;
        std::uint32_t maxFrames;
        std::uint32_t sequenceBytes;
        std::uint32_t nominalFrames;
    };
    // `files` is where the plug-in may create files of its own (state:makePath).
    Lv2Features(const Block& block, Lv2Worker& worker, std::filesystem::path files);
    Lv2Features(const Lv2Features&) = delete;
    Lv2Features& operator=(const Lv2Features&) = delete;

    // For lilv_plugin_instantiate: every feature, null-terminated.
    const LV2_Feature* const* forInstantiation() const { return instantiation_.data(); }
    // For lilv's state calls, which add their own path mapping and freeing.
    const LV2_Feature* const* forState() const { return state_.data(); }

    // Must not overlap the instance's run(): the nominal block length from now on, and the
    // options to hand to the plug-in's options interface to tell it so.
    const LV2_Options_Option* setNominalFrames(std::uint32_t frames);

    // The first required feature or option of the plug-in that Tessiro does not offer, as
    // its URI; absent when everything it needs is there. Under the world's lock.
    static std::optional<std::string> firstMissing(Lv2World& world, const LilvPlugin* plugin);
    // What the user reads when the feature `uri` is missing.
    static std::string missingText(const std::string& uri);

private:
    static char* makePath(LV2_State_Make_Path_Handle handle, const char* path);
    static char* abstractPath(LV2_State_Map_Path_Handle handle, const char* absolutePath);
    static char* absolutePath(LV2_State_Map_Path_Handle handle, const char* abstractPath);
    static void freePath(LV2_State_Free_Path_Handle handle, char* path);

    float sampleRate_;
    std::int32_t minFrames_ = 1;
    std::int32_t maxFrames_;
    std::int32_t nominalFrames_;
    std::int32_t sequenceBytes_;
    std::array<LV2_Options_Option, 6> options_;
    std::array<LV2_Options_Option, 2> nominalOption_;
    std::filesystem::path files_;
    LV2_State_Make_Path makePath_;
    LV2_State_Map_Path mapPath_;
    LV2_State_Free_Path freePath_;

    LV2_Feature stateSchedule_;
    std::vector<LV2_Feature> features_;
    std::vector<const LV2_Feature*> instantiation_;
    std::vector<const LV2_Feature*> state_;
};

} // namespace tessiro
