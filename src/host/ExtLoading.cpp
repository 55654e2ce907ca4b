/*
 * Connects an audio input to the running engine in one pass: refresh the inputs, settle on a
 * device and channels, open the capture, then attach a source that reads the capture's ring. Each
 * failure ends the pass early with a failed status, before anything is attached. Unloading handles
 * only the capture.
 */
#include "host/ExtLoading.h"

#include "audio/AudioEngine.h"
#include "ext/ExtCapture.h"
#include "ext/ExtSource.h"
#include "host/DeviceLists.h"
#include "host/EngineLifecycle.h"
#include "host/HostTexts.h"
#include "host/MidiEndpoints.h"
#include "platform/Platform.h"
#include "recording/SessionRecorder.h"
#include "util/Diagnostics.h"

#include <algorithm>

namespace tessiro {

namespace {

// Slot ids count from 0 but the log counts from 1, so id 0 reads "Slot 1".
std::string slotLabel(const InstrumentSlot& slot) {
    return "Slot " + std::to_string(slot.id + 1);
}

} // namespace

ExtLoading::ExtLoading(const Platform& platform, DeviceLists& devices, EngineLifecycle& lifecycle,
                       MidiEndpoints& midi, SessionRecorder& recorder,
                       std::function<void()> saveConfig)
    : platform_(platform), devices_(devices), lifecycle_(lifecycle), midi_(midi),
      recorder_(recorder), saveConfig_(std::move(saveConfig)) {}

void ExtLoading::load(InstrumentSlot& slot) {
    // Linux asks no permission for audio input: the slot is always allowed to capture.
    AudioEngine* engine = lifecycle_.engine();
    if (!lifecycle_.isRunning || !engine) return;
    devices_.refreshInputDevices();
    const auto& inputs = devices_.inputDevices.get();
    // An absent uid gives end(), the same as an unknown one, so each fallback below needs only one
    // test.
    auto byUid = [&inputs](const std::optional<std::string>& uid) {
        return uid ? std::find_if(inputs.begin(), inputs.end(),
                                  [&](const InputDeviceInfo& d) { return d.uid == *uid; })
                   : inputs.end();
    };
    auto device = byUid(slot.extDeviceUID.get());
    // The slot's own device comes first, then the system default, then whichever input is listed
    // first. The slot's saved uid is not changed by a fallback.
    if (device == inputs.end()) device = byUid(devices_.defaultInputUID());
    if (device == inputs.end()) device = inputs.begin();
    if (device == inputs.end()) {
        slot.setStatus(SlotStatus::failed(texts::noAudioInput));
        return;
    }
    InputDeviceInfo chosen = *device;

    auto options = ExtChannels::options(chosen.channels);
    if (std::find(options.begin(), options.end(), slot.extChannels.get()) == options.end()) {
        // Saved as the first choice the device has, without reloading what is loading now.
        bool suppressed = slot.suppressCallbacks();
        slot.setSuppressCallbacks(true);
        slot.setExtChannels(options.front());
        // Restores the earlier value rather than false, so a caller that had already suppressed
        // callbacks keeps them suppressed.
        slot.setSuppressCallbacks(suppressed);
        saveConfig_();
    }
    // The selected output is skipped because start() already put the buffer size on it through
    // applyBufferSize().
    if (chosen.id != devices_.selectedOutputID) lifecycle_.setBufferSizeOn(chosen.id);

    std::optional<ExtError> error;
    std::shared_ptr<ExtCapture> capture =
        ExtCapture::create(platform_.audio, chosen.id, slot.extChannels, error);
    // Errors from creating and from starting the capture end up in the same optional, so one check
    // covers both.
    if (capture) error = capture->start();
    if (error) {
        slot.setStatus(SlotStatus::failed(error->description()));
        diagnostic(slotLabel(slot) + ": EXT IN – " + error->description());
        return; // the capture goes with it
    }

    auto source = std::make_shared<ExtSource>(capture->ring());
    engine->attach(slot.id, source, slot.effectiveGainDb());
    slot.setExtCapture(capture);
    slot.setExtNode(source);
    lifecycle_.applyGain(slot);
    // The shown name includes the channel label, while the recorder gets only the device name.
    slot.setLoadedName("EXT IN · " + chosen.name + " · " + slot.extChannels.get().label());
    recorder_.updateName(slot.id, "EXT IN " + chosen.name);
    slot.setStatus(SlotStatus::running());
    midi_.rebuildMIDIRoutes();
    diagnostic(slotLabel(slot) + ": " + slot.loadedName.get());
}

void ExtLoading::unload(InstrumentSlot& slot) {
    // A slot without a capture passes through unharmed, so unloading twice is harmless.
    if (slot.extCapture()) slot.extCapture()->stop();
    slot.setExtCapture(nullptr);
}

} // namespace tessiro
