// TessiroManager: building an EXT IN slot from its input device, and following its settings.
#include "audio/AudioEngine.h"
#include "ext/ExtCapture.h"
#include "ext/ExtSource.h"
#include "host/HostTexts.h"
#include "host/TessiroManager.h"
#include "platform/SharedTypes.h"
#include "recording/SessionRecorder.h"
#include "util/Diagnostics.h"

#include <algorithm>

namespace tessiro {

namespace {

std::string slotLabel(const InstrumentSlot& slot) {
    return "Slot " + std::to_string(slot.id + 1);
}

} // namespace

void TessiroManager::loadExt(InstrumentSlot& slot) {
    // Linux asks no permission for audio input: the slot is always allowed to capture.
    if (!isRunning || !engine_) return;
    refreshInputDevices();
    const auto& inputs = inputDevices.get();
    auto byUid = [&inputs](const std::optional<std::string>& uid) {
        return uid ? std::find_if(inputs.begin(), inputs.end(),
                                  [&](const InputDeviceInfo& d) { return d.uid == *uid; })
                   : inputs.end();
    };
    auto device = byUid(slot.extDeviceUID.get());
    if (device == inputs.end()) device = byUid(defaultInputUID());
    if (device == inputs.end()) device = inputs.begin();
    if (device == inputs.end()) {
        slot.status.set(SlotStatus::failed(texts::noAudioInput));
        return;
    }
    InputDeviceInfo chosen = *device;

    auto options = ExtChannels::options(chosen.channels);
    if (std::find(options.begin(), options.end(), slot.extChannels.get()) == options.end()) {
        // Saved as the first choice the device has, without reloading what is loading now.
        bool suppressed = slot.suppressCallbacks;
        slot.suppressCallbacks = true;
        slot.setExtChannels(options.front());
        slot.suppressCallbacks = suppressed;
        saveConfig();
    }
    if (chosen.id != selectedOutputID) setBufferSizeOn(chosen.id);

    std::optional<ExtError> error;
    std::shared_ptr<ExtCapture> capture =
        ExtCapture::create(platform_.audio, chosen.id, slot.extChannels, error);
    if (capture) error = capture->start();
    if (error) {
        slot.status.set(SlotStatus::failed(error->description()));
        diagnostic(slotLabel(slot) + ": EXT IN – " + error->description());
        return; // the capture goes with it
    }

    auto source = std::make_shared<ExtSource>(capture->ring());
    engine_->attach(slot.id, source, slot.muted ? -96.0f : slot.gainDb.get());
    slot.extCapture = capture;
    slot.extNode = source;
    slot.gainNode = true;
    slot.applyGain();
    slot.loadedName.set("EXT IN · " + chosen.name + " · " + slot.extChannels.get().label());
    recorder_->updateName(slot.id, "EXT IN " + chosen.name);
    slot.status.set(SlotStatus::running());
    rebuildMIDIRoutes();
    diagnostic(slotLabel(slot) + ": " + slot.loadedName.get());
}

void TessiroManager::unloadExt(InstrumentSlot& slot) {
    if (slot.extCapture) slot.extCapture->stop();
    slot.extCapture.reset();
}

void TessiroManager::slotExtChanged(InstrumentSlot& slot) {
    markSetupModified();
    saveConfig();
    if (isRunning && slot.pluginID.get() == extInPluginID) load(slot);
}

} // namespace tessiro
