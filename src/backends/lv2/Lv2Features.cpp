/*
 * Builds the feature lists an LV2 plug-in is handed and finds what a plug-in requires beyond them.
 * The constructor fills one table whose entries point at the object's own members, then derives
 * two null-terminated pointer lists from it, one for instantiation and one for state calls. Those
 * inner pointers are why the object must stay in place while the plug-in uses the lists.
 * firstMissing() judges by the constant tables alone, so these have to match what the constructor
 * builds.
 */
#include "backends/lv2/Lv2Features.h"

#include "backends/lv2/Lv2Texts.h"
#include "backends/lv2/Lv2Worker.h"
#include "backends/lv2/Lv2World.h"
#include "backends/lv2/UridMap.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace tessiro {

namespace {

// Features that name properties of the plug-in rather than anything a host hands over.
constexpr std::string_view propertyFeatures[] = {
    LV2_CORE__isLive,
    LV2_CORE__inPlaceBroken, // inputs and outputs never share a buffer here
    LV2_CORE__hardRTCapable,
};

// Keep in step with features_ in the constructor: a URI listed here but not built there would let
// a plug-in load without something it requires.
constexpr std::string_view offeredFeatures[] = {
    LV2_URID__map,        LV2_URID__unmap,
    LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength,
    LV2_WORKER__schedule, LV2_STATE__loadDefaultState,
    LV2_LOG__log,         LV2_STATE__makePath,
    LV2_STATE__mapPath,   LV2_STATE__freePath,
};

// The same holds for these and options_.
constexpr std::string_view offeredOptions[] = {
    LV2_PARAMETERS__sampleRate,       LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength,
    LV2_BUF_SIZE__nominalBlockLength, LV2_BUF_SIZE__sequenceSize,
};

template <std::size_t N> bool contains(const std::string_view (&list)[N], std::string_view uri) {
    for (std::string_view entry : list) {
        if (entry == uri) return true;
    }
    return false;
}

// The first in URI order: lilv lists them in an order that varies from one call to the next,
// and the catalogue and a load must name the same one.
std::optional<std::string> firstNotIn(const LilvNodes* nodes, auto&& offered) {
    // Keeps the smallest URI met so far: urn:b followed by urn:a ends as urn:a. The result is a
    // copy, so the caller may free the nodes afterwards.
    std::optional<std::string> missing;
    LILV_FOREACH(nodes, i, nodes) {
        const char* uri = lilv_node_as_uri(lilv_nodes_get(nodes, i));
        if (uri && !offered(std::string_view(uri)) && (!missing || *missing > uri)) missing = uri;
    }
    return missing;
}

// A path the plug-in names, kept inside `base`: no root, no "..".
std::filesystem::path inside(const std::filesystem::path& base, const char* relative) {
    // Parts are filtered, not resolved: "/../a/./b" becomes base/a/b, and "a/../b" becomes
    // base/a/b too.
    std::filesystem::path result = base;
    bool any = false;
    for (const auto& part : std::filesystem::path(relative ? relative : "").relative_path()) {
        if (part.empty() || part == "." || part == "..") continue;
        result /= part;
        any = true;
    }
    // Null, "" or ".." leaves no part at all; the result must still name something below `base`,
    // not `base` itself.
    if (!any) result /= "file";
    return result;
}

// Allocated with malloc() because freePath() releases it with free(). Null when memory runs out.
char* copyOf(const std::string& text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

// The block sizes are stored as 32-bit integers and the rate as a float because the options below
// declare them as Int and Float atoms and point straight at these members.
Lv2Features::Lv2Features(const Block& block, Lv2Worker& worker, std::filesystem::path files)
    : sampleRate_(static_cast<float>(block.sampleRate)),
      maxFrames_(static_cast<std::int32_t>(block.maxFrames)),
      nominalFrames_(static_cast<std::int32_t>(block.nominalFrames)),
      sequenceBytes_(static_cast<std::int32_t>(block.sequenceBytes)), files_(std::move(files)) {
    UridMap& urids = UridMap::shared();
    const LV2_URID atomInt = urids.map(LV2_ATOM__Int);
    auto option = [&](const char* key, LV2_URID type, const void* value, std::uint32_t size) {
        return LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, urids.map(key), size, type, value};
    };
    options_ = {
        option(LV2_PARAMETERS__sampleRate, urids.map(LV2_ATOM__Float), &sampleRate_,
               sizeof sampleRate_),
        option(LV2_BUF_SIZE__minBlockLength, atomInt, &minFrames_, sizeof minFrames_),
        option(LV2_BUF_SIZE__maxBlockLength, atomInt, &maxFrames_, sizeof maxFrames_),
        option(LV2_BUF_SIZE__nominalBlockLength, atomInt, &nominalFrames_, sizeof nominalFrames_),
        option(LV2_BUF_SIZE__sequenceSize, atomInt, &sequenceBytes_, sizeof sequenceBytes_),
        LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    // Entry 3 is the nominal block length and entry 5 the zeroed end mark, so reordering options_
    // means changing these numbers. Both copies point at the same nominalFrames_.
    nominalOption_ = {options_[3], options_[5]};
    makePath_ = LV2_State_Make_Path{this, &Lv2Features::makePath};
    mapPath_ = LV2_State_Map_Path{this, &Lv2Features::abstractPath, &Lv2Features::absolutePath};
    freePath_ = LV2_State_Free_Path{this, &Lv2Features::freePath};

    features_ = {
        {LV2_URID__map, urids.mapFeature()},
        {LV2_URID__unmap, urids.unmapFeature()},
        {LV2_OPTIONS__options, options_.data()},
        {LV2_BUF_SIZE__boundedBlockLength, nullptr},
        {LV2_WORKER__schedule, worker.scheduleFeature()},
        {LV2_STATE__loadDefaultState, nullptr},
        {LV2_LOG__log, worker.logFeature()},
        {LV2_STATE__makePath, &makePath_},
        {LV2_STATE__mapPath, &mapPath_},
        {LV2_STATE__freePath, &freePath_},
    };
    // Saving and restoring run off the render thread: their work runs at once (Lv2Worker).
    stateSchedule_ = {LV2_WORKER__schedule, worker.stateScheduleFeature()};
    // Pointers into features_ are taken only now that it is complete; adding an entry later could
    // move the elements and leave both lists dangling.
    for (const LV2_Feature& feature : features_) {
        instantiation_.push_back(&feature);
        std::string_view uri = feature.URI;
        if (uri == LV2_WORKER__schedule) {
            state_.push_back(&stateSchedule_);
        } else if (uri != LV2_STATE__mapPath && uri != LV2_STATE__freePath) {
            state_.push_back(&feature);
        }
    }
    // Plug-ins and lilv read the lists up to a null pointer, as there is no count.
    instantiation_.push_back(nullptr);
    state_.push_back(nullptr);
}

// Writing the member is enough: the options hold its address, so the list needs no rebuilding.
const LV2_Options_Option* Lv2Features::setNominalFrames(std::uint32_t frames) {
    nominalFrames_ = static_cast<std::int32_t>(frames);
    return nominalOption_.data();
}

// Options are looked at only when no feature is missing, so a plug-in lacking both is reported by
// its feature.
std::optional<std::string> Lv2Features::firstMissing(Lv2World& world, const LilvPlugin* plugin) {
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    auto missing = firstNotIn(required, [](std::string_view uri) {
        return contains(offeredFeatures, uri) || contains(propertyFeatures, uri);
    });
    lilv_nodes_free(required);
    if (missing) return missing;

    LilvNodes* options = lilv_plugin_get_value(plugin, world.nodes().requiredOption);
    missing =
        firstNotIn(options, [](std::string_view uri) { return contains(offeredOptions, uri); });
    lilv_nodes_free(options);
    return missing;
}

std::string Lv2Features::missingText(const std::string& uri) {
    return lv2Texts::missingFeature.str() + uri + lv2Texts::missingFeatureEnd.str();
}

// Creates the folders leading to the file but not the file: for "samples/a.wav" the folder samples
// is made and the plug-in creates a.wav. A failure to create them goes unreported here and shows
// when the plug-in opens the path.
char* Lv2Features::makePath(LV2_State_Make_Path_Handle handle, const char* path) {
    auto* self = static_cast<Lv2Features*>(handle);
    std::filesystem::path full = inside(self->files_, path);
    std::error_code ignored;
    std::filesystem::create_directories(full.parent_path(), ignored);
    return copyOf(full.string());
}

char* Lv2Features::abstractPath(LV2_State_Map_Path_Handle, const char* absolutePath) {
    // Files stay where they are; a document refers to them by their full path.
    return copyOf(absolutePath ? absolutePath : "");
}

// The counterpart of abstractPath(), which keeps full paths as they are. A relative name is placed
// under files_, and null gives the "file" fallback of inside().
char* Lv2Features::absolutePath(LV2_State_Map_Path_Handle handle, const char* abstractPath) {
    auto* self = static_cast<Lv2Features*>(handle);
    if (abstractPath && abstractPath[0] == '/') return copyOf(abstractPath);
    return copyOf(inside(self->files_, abstractPath).string());
}

void Lv2Features::freePath(LV2_State_Free_Path_Handle, char* path) {
    std::free(path);
}

} // namespace tessiro
