/*
 * Publishes the usable output and input devices and keeps one output selected. A refresh asks the
 * audio system for its devices, filters them and replaces the list; for outputs it then settles
 * the selection. The order is the saved device, the current one if still listed, the system
 * default, and finally the first in the list.
 */
#include "host/DeviceLists.h"

#include "platform/AudioSystem.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"

#include <algorithm>

namespace tessiro {

namespace {

bool listable(const AudioDeviceDescription& d) {
    // rfind() from position 0 matches only at the start, so this rejects uids beginning with that
    // prefix.
    return !d.uid.empty() && !d.name.empty() && d.uid.rfind("CADefaultDeviceAggregate", 0) != 0;
}

} // namespace

void DeviceLists::refreshOutputDevices() {
    std::vector<AudioDeviceDescription> all;
    // A failed query leaves the previous list and selection in place.
    if (!platform_.audio.devices(all)) return;
    std::vector<OutputDeviceInfo> list;
    for (const auto& d : all) {
        if (d.outputChannels >= 1 && listable(d)) list.push_back({d.id, d.uid, d.name});
    }
    // Published before any selection, because setSelectedOutputID() looks up the uid there.
    outputDevices.set(list);

    auto listed = [&](std::uint32_t id) {
        return std::any_of(list.begin(), list.end(), [id](const auto& d) { return d.id == id; });
    };
    if (auto uid = platform_.preferences.string("outputUID")) {
        auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.uid == *uid; });
        if (it != list.end() && it->id != selectedOutputID.get()) {
            setSelectedOutputID(it->id);
            return;
        }
    }
    if (listed(selectedOutputID)) return;
    if (auto def = platform_.audio.defaultOutputDevice(); def != 0 && listed(def)) {
        setSelectedOutputID(def);
        return;
    }
    // With no devices the old id stays selected, and selectedOutput() returns nothing.
    if (!list.empty()) setSelectedOutputID(list.front().id);
}

void DeviceLists::refreshInputDevices() {
    std::vector<AudioDeviceDescription> all;
    if (!platform_.audio.devices(all)) return;
    std::vector<InputDeviceInfo> list;
    for (const auto& d : all) {
        if (d.inputChannels >= 1 && listable(d))
            list.push_back({d.id, d.uid, d.name, d.inputChannels});
    }
    inputDevices.set(std::move(list));
}

std::optional<std::string> DeviceLists::defaultInputUID() const {
    auto def = platform_.audio.defaultInputDevice();
    for (const auto& d : inputDevices.get()) {
        if (d.id == def) return d.uid;
    }
    // Reached when the default input is not in the published list, for example because it was
    // filtered out.
    return {};
}

void DeviceLists::setSelectedOutputID(std::uint32_t id) {
    // When set() returns false, nothing is saved or signalled.
    if (!selectedOutputID.set(id)) return;
    for (const auto& d : outputDevices.get()) {
        if (d.id == id) {
            platform_.preferences.setString("outputUID", d.uid);
            break;
        }
    }
    // Emitted after the uid is saved, so listeners find the preference already updated.
    selectedOutputChanged.emit();
}

std::optional<OutputDeviceInfo> DeviceLists::selectedOutput() const {
    for (const auto& d : outputDevices.get()) {
        if (d.id == selectedOutputID.get()) return d;
    }
    return {};
}

} // namespace tessiro
