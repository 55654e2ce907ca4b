/*
 * Keeps a slot's settings and announces changes to them. Setters refuse values out of range
 * without a word, store the rest, and send a kind of change through tell(), which stays quiet
 * while callbacks are suppressed. The constructor and config() are counterparts, so a new saved
 * setting has to be added to both.
 */
#include "host/InstrumentSlot.h"

#include <cmath>

namespace tessiro {

// Absent external channel settings become first channel 0 in stereo. A slot with no plug-in id
// starts as empty, one with an id as idle.
InstrumentSlot::InstrumentSlot(int slotId, const SlotConfig& config)
    : id(slotId), pluginID_(config.pluginID), channel_(config.channel),
      sourceUID_(config.sourceUID), gainDb_(config.gainDb), muted_(config.muted),
      extDeviceUID_(config.extDeviceUID),
      extChannels_(ExtChannels{config.extFirst.value_or(0), config.extStereo.value_or(true)}),
      midiOutUID_(config.midiOutUID), ownProcess_(config.ownProcess),
      status_(config.pluginID.empty() ? SlotStatus::empty() : SlotStatus::idle()),
      zone_(config.zone), receive_(config.receive), parameterControls_(config.parameterControls) {}

SlotConfig InstrumentSlot::config() const {
    SlotConfig c;
    c.pluginID = pluginID;
    c.channel = channel;
    c.gainDb = gainDb;
    c.muted = muted;
    c.sourceUID = sourceUID;
    c.extDeviceUID = extDeviceUID;
    // Both channel fields are written even if the config that built the slot lacked them, so the
    // defaults become explicit.
    c.extFirst = extChannels.get().first;
    c.extStereo = extChannels.get().stereo;
    c.midiOutUID = midiOutUID;
    c.zone = zone;
    c.ownProcess = ownProcess;
    c.receive = receive;
    c.parameterControls = parameterControls;
    return c;
}

void InstrumentSlot::tell(Change change) {
    if (!suppressCallbacks_) changed.emit(change);
}

void InstrumentSlot::setPluginID(std::string value) {
    // Choosing the same plug-in again, or setting one while callbacks are suppressed, keeps the
    // saved sound and the parameter controls.
    if (!pluginID_.set(std::move(value)) || suppressCallbacks_) return;
    // A newly chosen instrument starts with its default sound, its parameters unmapped.
    savedState_.reset();
    // Set directly, not through setParameterControls(), so listeners get one plugin change without
    // a routing change before it.
    parameterControls_.set({});
    tell(Change::plugin);
}

void InstrumentSlot::setChannel(std::int64_t value) {
    if (value < 0 || value > 16) return;
    if (channel_.set(value)) tell(Change::routing);
}

void InstrumentSlot::setSourceUID(std::optional<std::int32_t> value) {
    if (sourceUID_.set(value)) tell(Change::routing);
}

void InstrumentSlot::setMidiOutUID(std::optional<std::int32_t> value) {
    if (midiOutUID_.set(value)) tell(Change::routing);
}

void InstrumentSlot::setZone(KeyZone value) {
    // Equal bounds pass, giving a zone of one note: 60 to 60 is accepted, 61 to 60 is not. One bad
    // field rejects the whole zone.
    if (!KeyZone::validNote(value.lowNote) || !KeyZone::validNote(value.highNote) ||
        value.lowNote > value.highNote || !KeyZone::validTranspose(value.transpose)) {
        return;
    }
    if (zone_.set(value)) tell(Change::routing);
}

void InstrumentSlot::setParameterControls(ParameterControls value) {
    if (parameterControls_.set(std::move(value))) tell(Change::routing);
}

void InstrumentSlot::setReceive(ReceiveFilter value) {
    if (!ReceiveFilter::validVelocity(value.lowVelocity) ||
        !ReceiveFilter::validVelocity(value.highVelocity) ||
        value.lowVelocity > value.highVelocity ||
        !ReceiveFilter::validVelocity(value.fixedVelocity)) {
        return;
    }
    if (receive_.set(value)) tell(Change::routing);
}

void InstrumentSlot::setOwnProcess(bool value) {
    if (ownProcess_.set(value)) tell(Change::process);
}

void InstrumentSlot::setGainDb(float value) {
    // Infinity and NaN never reach the stored level.
    if (!std::isfinite(value)) return;
    gainDb_.set(value);
    // Told even when the value is the same, unlike the routing setters, so setting a level again
    // also applies it again.
    tell(Change::level);
}

void InstrumentSlot::setMuted(bool value) {
    muted_.set(value);
    tell(Change::level);
}

void InstrumentSlot::setExtDeviceUID(std::optional<std::string> value) {
    if (extDeviceUID_.set(std::move(value))) tell(Change::ext);
}

void InstrumentSlot::setExtChannels(ExtChannels value) {
    // Only the lower limit is checked here; ExtLoading::load() compares the choice with what the
    // device offers.
    if (value.first < 0) return;
    if (extChannels_.set(value)) tell(Change::ext);
}

void InstrumentSlot::setHold(bool value) {
    // Emits directly instead of through tell(), so a hold change is announced even while callbacks
    // are suppressed.
    if (hold_.set(value)) changed.emit(Change::hold);
}

} // namespace tessiro
