#pragma once

#include "ext/ExtChannels.h"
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
#include <vector>

namespace tessiro {

class ExtCapture;

// One of the eight rows as a model: what it plays, its MIDI input and channel, level, mute,
// hold, EXT IN and own-process choices; its status, meter and saved sound; the instrument while
// loaded. Setters check the value, store it and tell `changed` what kind of thing changed; the host
// listens and reacts. Reading goes through the observables. Main thread only.
class InstrumentSlot {
public:
    enum class Change {
        plugin,  // pluginID changed (the saved sound is gone)
        routing, // channel, sourceUID, midiOutUID, zone, receive or parameterControls changed
        level,   // gainDb or muted assigned, changed or not
        ext,     // extDeviceUID or extChannels changed
        process, // ownProcess changed
        hold,    // hold changed; told even while changes are suppressed
    };

    InstrumentSlot(int id, const SlotConfig& config);
    InstrumentSlot(const InstrumentSlot&) = delete;
    InstrumentSlot& operator=(const InstrumentSlot&) = delete;

    const int id;
    Signal<Change> changed;

    // Observable properties; write them through the setters below.
    const Observable<std::string>& pluginID = pluginID_;
    const Observable<std::int64_t>& channel = channel_;
    const Observable<std::optional<std::int32_t>>& sourceUID = sourceUID_;
    const Observable<float>& gainDb = gainDb_;
    const Observable<bool>& muted = muted_;
    const Observable<std::optional<std::string>>& extDeviceUID = extDeviceUID_;
    const Observable<ExtChannels>& extChannels = extChannels_;
    const Observable<std::optional<std::int32_t>>& midiOutUID = midiOutUID_;
    const Observable<bool>& ownProcess = ownProcess_; // "Run in its own process"
    const Observable<bool>& showExtSettings = showExtSettings_;
    const Observable<SlotStatus>& status = status_;
    const Observable<std::string>& loadedName = loadedName_;
    const Observable<bool>& hold = hold_;
    const Observable<KeyZone>& zone = zone_;
    const Observable<ReceiveFilter>& receive = receive_;
    // Hardware controls mapped to the plug-in's parameters.
    const Observable<ParameterControls>& parameterControls = parameterControls_;

    void setPluginID(std::string value);
    void setChannel(std::int64_t value); // 0 (Omni) or 1-16; others are refused
    void setSourceUID(std::optional<std::int32_t> value);
    void setGainDb(float value); // acts on every assignment; non-finite values are refused
    void setMuted(bool value);   // acts on every assignment
    void setExtDeviceUID(std::optional<std::string> value);
    void setExtChannels(ExtChannels value); // a negative first channel is refused
    void setMidiOutUID(std::optional<std::int32_t> value);
    void setOwnProcess(bool value);
    void setHold(bool value);
    void
    setZone(KeyZone value); // a range outside 0-127, reversed, or a transpose past 48 is refused
    // A velocity outside 1-127 or a reversed velocity range is refused.
    void setReceive(ReceiveFilter value);
    void setParameterControls(ParameterControls value);
    void setShowExtSettings(bool value) { showExtSettings_.set(value); }
    void setStatus(SlotStatus value) { status_.set(std::move(value)); }
    void setLoadedName(std::string value) { loadedName_.set(std::move(value)); }

    // While set (by the setup loader), changes are stored but not told, except hold's.
    void setSuppressCallbacks(bool suppress) { suppressCallbacks_ = suppress; }
    bool suppressCallbacks() const { return suppressCallbacks_; }

    MeterState meter;

    // The instrument while loaded: a plug-in instance or an EXT IN source, never both.
    const std::shared_ptr<PluginInstance>& unit() const { return unit_; }
    const std::shared_ptr<PluginInstance>& extNode() const { return extNode_; }
    void setUnit(std::shared_ptr<PluginInstance> unit) { unit_ = std::move(unit); }
    void setExtNode(std::shared_ptr<PluginInstance> node) { extNode_ = std::move(node); }
    // The input capture that feeds the EXT IN source, while loaded.
    const std::shared_ptr<ExtCapture>& extCapture() const { return extCapture_; }
    void setExtCapture(std::shared_ptr<ExtCapture> capture) { extCapture_ = std::move(capture); }
    // The slot's gain stage is in the engine exactly while an instrument is.
    bool gainNode() const { return unit_ || extNode_; }
    // The gain the stage should have: -96 dB when muted.
    float effectiveGainDb() const { return muted_ ? -96.0f : gainDb_.get(); }

    // The plug-in's full state for a document, kept between loads.
    const std::optional<PlistDictionary>& savedState() const { return savedState_; }
    void setSavedState(std::optional<PlistDictionary> state) { savedState_ = std::move(state); }

    // Generation of loads: a completion carrying an older token is ignored.
    std::int64_t loadToken() const { return loadToken_; }
    std::int64_t nextLoadToken() { return ++loadToken_; }

    SlotConfig config() const;

private:
    void tell(Change change);

    bool suppressCallbacks_ = false;
    Observable<std::string> pluginID_;
    Observable<std::int64_t> channel_;
    Observable<std::optional<std::int32_t>> sourceUID_;
    Observable<float> gainDb_;
    Observable<bool> muted_;
    Observable<std::optional<std::string>> extDeviceUID_;
    Observable<ExtChannels> extChannels_;
    Observable<std::optional<std::int32_t>> midiOutUID_;
    Observable<bool> ownProcess_;
    Observable<bool> showExtSettings_{false};
    Observable<SlotStatus> status_;
    Observable<std::string> loadedName_;
    Observable<bool> hold_{false};
    Observable<KeyZone> zone_;
    Observable<ReceiveFilter> receive_;
    Observable<ParameterControls> parameterControls_;

    std::shared_ptr<PluginInstance> unit_;
    std::shared_ptr<PluginInstance> extNode_;
    std::shared_ptr<ExtCapture> extCapture_;
    std::optional<PlistDictionary> savedState_;
    std::int64_t loadToken_ = 0;
};

// The eight slots, index = slot id; the host owns them, its owners share the list.
using Slots = std::vector<std::unique_ptr<InstrumentSlot>>;

} // namespace tessiro
