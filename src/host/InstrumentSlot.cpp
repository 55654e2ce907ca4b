#include "host/InstrumentSlot.h"

#include "host/TessiroManager.h"

namespace tessiro {

InstrumentSlot::InstrumentSlot(int slotId, const SlotConfig& config)
    : id(slotId), pluginID(config.pluginID), channel(config.channel), sourceUID(config.sourceUID),
      gainDb(config.gainDb), muted(config.muted), extDeviceUID(config.extDeviceUID),
      extChannels(ExtChannels{config.extFirst.value_or(0), config.extStereo.value_or(true)}),
      midiOutUID(config.midiOutUID), ownProcess(config.ownProcess),
      status(config.pluginID.empty() ? SlotStatus::empty() : SlotStatus::idle()) {}

SlotConfig InstrumentSlot::config() const {
    SlotConfig c;
    c.pluginID = pluginID;
    c.channel = channel;
    c.gainDb = gainDb;
    c.muted = muted;
    c.sourceUID = sourceUID;
    c.extDeviceUID = extDeviceUID;
    c.extFirst = extChannels.get().first;
    c.extStereo = extChannels.get().stereo;
    c.midiOutUID = midiOutUID;
    c.ownProcess = ownProcess;
    return c;
}

void InstrumentSlot::applyGain() {
    if (!gainNode || !host) return;
    host->setSlotGain(id, muted ? -96.0f : gainDb.get());
}

void InstrumentSlot::setPluginID(std::string value) {
    if (!pluginID.set(std::move(value)) || suppressCallbacks) return;
    // A newly chosen instrument starts with its default sound.
    savedState.reset();
    if (host) host->slotPluginChanged(*this);
}

void InstrumentSlot::routingChanged() {
    if (!host) return;
    host->markSetupModified();
    host->rebuildMIDIRoutes();
    host->saveConfig();
}

void InstrumentSlot::levelChanged() {
    if (suppressCallbacks) return;
    applyGain();
    routingChanged();
}

void InstrumentSlot::setChannel(std::int64_t value) {
    if (channel.set(value) && !suppressCallbacks) routingChanged();
}

void InstrumentSlot::setSourceUID(std::optional<std::int32_t> value) {
    if (sourceUID.set(value) && !suppressCallbacks) routingChanged();
}

void InstrumentSlot::setOwnProcess(bool value) {
    if (ownProcess.set(value) && !suppressCallbacks && host) host->slotProcessChanged(*this);
}

void InstrumentSlot::setMidiOutUID(std::optional<std::int32_t> value) {
    if (midiOutUID.set(value) && !suppressCallbacks) routingChanged();
}

void InstrumentSlot::setGainDb(float value) {
    gainDb.set(value);
    levelChanged();
}

void InstrumentSlot::setMuted(bool value) {
    muted.set(value);
    levelChanged();
}

void InstrumentSlot::setExtDeviceUID(std::optional<std::string> value) {
    if (extDeviceUID.set(std::move(value)) && !suppressCallbacks && host)
        host->slotExtChanged(*this);
}

void InstrumentSlot::setExtChannels(ExtChannels value) {
    if (extChannels.set(value) && !suppressCallbacks && host) host->slotExtChanged(*this);
}

void InstrumentSlot::setHold(bool value) {
    if (hold.set(value) && host) host->setHold(id, value);
}

} // namespace tessiro
