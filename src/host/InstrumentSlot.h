#pragma once

#include "host/ExtChannels.h"
#include "host/MeterState.h"
#include "host/SlotStatus.h"
#include "platform/PluginHost.h"
#include "setups/SlotConfig.h"
#include "util/PlistValue.h"
#include "util/Signal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tessiro {

class TessiroManager;

// One of the eight rows: what it plays, its MIDI input and channel, level, mute, hold, meter.
// Main thread only. Setters store the value, then run the change handler (which calls back
// into the host); reading goes through the observables.
class InstrumentSlot {
public:
    InstrumentSlot(int id, const SlotConfig& config);
    InstrumentSlot(const InstrumentSlot&) = delete;
    InstrumentSlot& operator=(const InstrumentSlot&) = delete;

    const int id;
    // Non-owning: the host owns the slots and outlives them.
    TessiroManager* host = nullptr;
    bool suppressCallbacks = false;

    // Observable properties (read them here; write through the setters below).
    Observable<std::string> pluginID;
    Observable<std::int64_t> channel;
    Observable<std::optional<std::int32_t>> sourceUID;
    Observable<float> gainDb;
    Observable<bool> muted;
    Observable<std::optional<std::string>> extDeviceUID;
    Observable<ExtChannels> extChannels;
    Observable<std::optional<std::int32_t>> midiOutUID;
    Observable<bool> ownProcess; // "Run in its own process"
    Observable<bool> showExtSettings{false};
    Observable<SlotStatus> status;
    Observable<std::string> loadedName;
    Observable<bool> hold{false};

    void setPluginID(std::string value);
    void setChannel(std::int64_t value);
    void setSourceUID(std::optional<std::int32_t> value);
    void setGainDb(float value); // acts on every assignment
    void setMuted(bool value);   // acts on every assignment
    void setExtDeviceUID(std::optional<std::string> value);
    void setExtChannels(ExtChannels value);
    void setMidiOutUID(std::optional<std::int32_t> value);
    void setOwnProcess(bool value);
    void setHold(bool value); // acts also while callbacks are suppressed

    MeterState meter;

    // Loaded state (plain members).
    std::shared_ptr<PluginInstance> unit;
    std::shared_ptr<PluginInstance> extNode; // EXT IN source while loaded
    bool gainNode = false;                   // the slot's gain stage is in the engine
    std::optional<PlistDictionary> savedState;
    std::int64_t loadToken = 0;

    SlotConfig config() const;
    // Sets the engine gain from gainDb and muted (-96 dB when muted); no host callback.
    void applyGain();

private:
    void levelChanged();
    void routingChanged();
};

} // namespace tessiro
