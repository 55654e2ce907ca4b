#pragma once

#include "host/InstrumentSlot.h"

#include <functional>

namespace tessiro {

class DeviceLists;
class EngineLifecycle;
class MidiEndpoints;
class SessionRecorder;
struct Platform;

// Puts an EXT IN slot into the running engine and takes it out: the choice of its input
// device and channels (a choice the device lacks is saved as its first one), and the capture
// that feeds the slot's source. Main thread.
class ExtLoading {
public:
    ExtLoading(const Platform& platform, DeviceLists& devices, EngineLifecycle& lifecycle,
               MidiEndpoints& midi, SessionRecorder& recorder, std::function<void()> saveConfig);

    // The slot is unloaded already; it stays silent, with a failed status, when no input opens.
    void load(InstrumentSlot& slot);
    // After the source left the engine: the capture stops.
    void unload(InstrumentSlot& slot);

private:
    const Platform& platform_;
    DeviceLists& devices_;
    EngineLifecycle& lifecycle_;
    MidiEndpoints& midi_;
    SessionRecorder& recorder_;
    std::function<void()> saveConfig_;
};

} // namespace tessiro
