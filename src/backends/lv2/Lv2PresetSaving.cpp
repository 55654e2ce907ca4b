/*
 * Writes a plug-in instance's state as an LV2 preset bundle and has lilv list it. save() holds the
 * world's lock from the choice of a folder until the bundle is loaded. File and folder names come
 * from safeName(), and the label read back from a file already there decides between replacing it
 * and taking a numbered folder. lilv fetches control values through portValue(), from a copy
 * save() makes beforehand. loadSaved() then has the world read the bundle again and returns the
 * preset's URI.
 */
#include "backends/lv2/Lv2PresetSaving.h"

#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2World.h"
#include "backends/lv2/UridMap.h"
#include "util/Diagnostics.h"

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

namespace tessiro::lv2PresetSaving {

namespace {

constexpr std::size_t longestName = 48;

// Polish letters as two UTF-8 bytes, and the plain letter that stands for each.
constexpr std::pair<std::string_view, char> polishLetters[] = {
    {"ą", 'a'}, {"ć", 'c'}, {"ę", 'e'}, {"ł", 'l'}, {"ń", 'n'}, {"ó", 'o'},
    {"ś", 's'}, {"ź", 'z'}, {"ż", 'z'}, {"Ą", 'A'}, {"Ć", 'C'}, {"Ę", 'E'},
    {"Ł", 'L'}, {"Ń", 'N'}, {"Ó", 'O'}, {"Ś", 'S'}, {"Ź", 'Z'}, {"Ż", 'Z'},
};

bool plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// The preset label in an existing preset file; empty when there is none.
std::string labelIn(LilvWorld* world, const std::filesystem::path& ttl) {
    // With an error code exists() does not throw; a path that cannot be checked counts as absent.
    std::error_code missing;
    if (!std::filesystem::exists(ttl, missing)) return {};
    LilvState* state =
        lilv_state_new_from_file(world, UridMap::shared().mapFeature(), nullptr, ttl.c_str());
    std::string label;
    // The label belongs to the state, so it is copied before the state is freed.
    if (state && lilv_state_get_label(state)) label = lilv_state_get_label(state);
    if (state) lilv_state_free(state);
    // A file lilv cannot read ends here too: the non-empty result makes save() pass over its
    // folder.
    return label.empty() ? std::string("\x01") : label; // a file without a label is someone's
}

// values[i] belongs to controlPorts()[i]. lilv is given pointers into the vector, so it must not
// be resized while the state is being made.
struct PortValues {
    Lv2Instance* instance;
    std::vector<float> values;
};

const void* portValue(const char* symbol, void* data, uint32_t* size, uint32_t* type) {
    auto* ports = static_cast<PortValues*>(data);
    const auto& controls = ports->instance->controlPorts();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].symbol != symbol) continue;
        *size = sizeof(float);
        *type = UridMap::shared().map(LV2_ATOM__Float);
        return &ports->values[i];
    }
    return nullptr;
}

} // namespace

std::string safeName(const std::string& name) {
    std::string result;
    // Each step adds at most one character, so checking the length beforehand keeps to the limit.
    // "Żółty bas!" becomes "Zolty_bas_" here and "Zolty_bas" after the trimming below.
    for (std::size_t i = 0; i < name.size() && result.size() < longestName;) {
        const std::string_view rest(name.data() + i, name.size() - i);
        char letter = 0;
        std::size_t length = 1;
        for (const auto& [utf8, plainLetter] : polishLetters) {
            if (rest.substr(0, utf8.size()) == utf8) {
                letter = plainLetter;
                length = utf8.size();
                break;
            }
        }
        // A character of several bytes outside the table is taken byte by byte; its underscores
        // merge into one.
        if (!letter) letter = plain(name[i]) ? name[i] : '_';
        // One underscore stands for a run of anything else.
        if (!(letter == '_' && !result.empty() && result.back() == '_')) result += letter;
        i += length;
    }
    while (!result.empty() && result.back() == '_')
        result.pop_back();
    while (!result.empty() && result.front() == '_')
        result.erase(0, 1);
    // Reached with an empty name or one such as "!!!", of which nothing is left.
    return result.empty() ? "preset" : result;
}

// At most 48 + 1 + 48 + 4 = 101 characters.
std::string bundleName(const std::string& pluginName, const std::string& presetName) {
    return safeName(pluginName) + "_" + safeName(presetName) + ".lv2";
}

std::optional<Saved> save(Lv2Instance& instance, const std::string& name) {
    Lv2World& world = *instance.world();
    std::lock_guard lock(world.mutex());
    LilvWorld* lilv = world.world();
    const std::string stem = safeName(name);
    std::filesystem::path folder = world.presetFolder() / bundleName(instance.pluginName(), name);
    // Stops at a folder whose file is absent or already carries this label. "Bas 1" and "Bas_1"
    // share the stem "Bas_1", so the one saved second goes to the folder ending in "-2.lv2".
    for (int n = 2; n < 1000; ++n) {
        const std::string label = labelIn(lilv, folder / (stem + ".ttl"));
        if (label.empty() || label == name) break;
        folder = world.presetFolder() /
                 (safeName(instance.pluginName()) + "_" + stem + "-" + std::to_string(n) + ".lv2");
    }
    std::error_code failed;
    // A folder that already exists is no error, so replacing a preset gets past this.
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        diagnostic("Wtyczka " + instance.pluginName() + ": nie udało się utworzyć " +
                   folder.string());
        return std::nullopt;
    }

    UridMap& urids = UridMap::shared();
    PortValues ports{&instance, {}};
    // Pushed in the order of controlPorts(), because portValue() uses one index for both.
    for (const Lv2Instance::ControlPort& port : instance.controlPorts())
        ports.values.push_back(instance.controlValue(port.symbol).value_or(port.defaultValue));
    const std::string dir = folder.string() + "/";
    // Files the plug-in names (a sample) are linked into the bundle, as other hosts do. Without
    // a link folder, lilv 0.24 keeps their full path and, saving, removes the file itself to
    // put a link to it there.
    LilvState* state = lilv_state_new_from_instance(
        instance.lilvPlugin(), instance.lilvInstance(), urids.mapFeature(), nullptr, nullptr,
        dir.c_str(), dir.c_str(), &portValue, &ports, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
        instance.stateFeatures());
    if (!state) return std::nullopt;
    // The label keeps the name as typed; labelIn() reads it back at a later save to tell equal
    // stems apart.
    lilv_state_set_label(state, name.c_str());
    const std::string file = stem + ".ttl";
    const int status = lilv_state_save(lilv, urids.mapFeature(), urids.unmapFeature(), state,
                                       nullptr, dir.c_str(), file.c_str());
    lilv_state_free(state);
    if (status != 0) {
        diagnostic("Wtyczka " + instance.pluginName() + ": nie udało się zapisać presetu w " + dir);
        return std::nullopt;
    }

    // Still under the lock, which loadSaved() relies on.
    return Saved{loadSaved(lilv, folder / file), folder / file};
}

std::string loadSaved(LilvWorld* world, const std::filesystem::path& ttl) {
    // lilv reads a bundle once: a replaced preset is read afresh.
    const std::string dir = ttl.parent_path().string() + "/";
    // The trailing "/" matters: lilv knows a bundle by its folder's URI with the slash.
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, dir.c_str());
    LilvNode* preset = lilv_new_file_uri(world, nullptr, ttl.c_str());
    lilv_world_unload_resource(world, preset);
    lilv_world_unload_bundle(world, bundle);
    lilv_world_load_bundle(world, bundle);
    // Copied before the node that owns the text is freed.
    std::string uri = lilv_node_as_uri(preset);
    lilv_node_free(preset);
    lilv_node_free(bundle);
    return uri;
}

} // namespace tessiro::lv2PresetSaving
