#pragma once

#include "host/InstrumentSlot.h"
#include "host/PluginInfo.h"
#include "host/SlotTails.h"
#include "host/SoundRestore.h"
#include "util/Lifetime.h"
#include "util/PlistValue.h"
#include "util/Signal.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tessiro {

class Catalogue;
class CrashRecovery;
class EngineLifecycle;
class ExtLoading;
class MidiEndpoints;
class PluginInstance;
class TransportClock;
struct Platform;
struct StateFilesFolder;

// Puts instruments into the running engine and takes them out, and keeps their sounds: the
// instantiation of each slot's plug-in (with its load token; EXT IN slots go to ExtLoading),
// in this process or in one of its own, and the slot state files in the state folder. Main
// thread.
class PluginLoading {
public:
    PluginLoading(const Platform& platform, const Slots& slots, const Catalogue& catalogue,
                  EngineLifecycle& engine, MidiEndpoints& midi, TransportClock& transport,
                  ExtLoading& ext, CrashRecovery& crashRecovery);

    // How an instrument that leaves its slot ends: at once, or ringing out (a setup switch).
    enum class Ending { cut, ringOut };
    void load(InstrumentSlot& slot);
    void unload(InstrumentSlot& slot, bool saveState, Ending ending = Ending::cut);
    // Told with the slot id as an unload begins, while the instance is still there.
    Signal<int> unloading;
    // Every slot that holds a plug-in, after the engine started.
    void loadAll();
    // Every slot, keeping the sounds on disk, before the engine stops.
    void unloadAll();
    // The slot's plug-in was chosen anew: its old sound goes, and it loads when running.
    void slotPluginChanged(InstrumentSlot& slot);
    // The slot's "Run in its own process" changed: a loaded plug-in moves, keeping its sound.
    void slotProcessChanged(InstrumentSlot& slot);
    // The preference to run every plug-in in its own process.
    static constexpr const char* allInOwnProcessKey = "pluginsInOwnProcess";
    bool allInOwnProcess() const;
    void setAllInOwnProcess(bool on);
    void instantiate(const PluginInfo& info, InstrumentSlot& slot, bool outOfProcess,
                     std::int64_t token, std::optional<std::string> inProcessError = {});
    void attach(std::shared_ptr<PluginInstance> unit, InstrumentSlot& slot, const std::string& name,
                bool outOfProcess);
    // attach() in its two halves, for an instance that goes into the engine with others: before
    // it is attached, while nothing renders it (block size, transport, sound, format); after.
    void prepare(PluginInstance& unit, const InstrumentSlot& slot,
                 const std::optional<PlistDictionary>& state);
    void adopt(std::shared_ptr<PluginInstance> unit, InstrumentSlot& slot, const std::string& name,
               bool outOfProcess);
    // Takes the plug-in out of the slot as an unload does, but leaves it in the engine for its
    // replacement to take its place there; returns it (null: the slot held none and is unloaded).
    std::shared_ptr<PluginInstance> release(InstrumentSlot& slot);
    // Whether the plug-in runs in a process of its own, with the slot's own-process choice.
    bool runsOutOfProcess(const PluginInfo& info, bool ownProcess) const;
    // The full state of the slot's running instance, for a document, its files kept in the
    // slot's files folder (or where `files` says).
    std::optional<PlistDictionary> captureState(InstrumentSlot& slot);
    std::optional<PlistDictionary> captureState(InstrumentSlot& slot,
                                                const StateFilesFolder& files);
    // Changes the sound of a running instance; knows the sound each instance was given.
    SoundRestore& sounds() { return sounds_; }

    void saveStatesToDisk();
    void loadStatesFromDisk();
    void removeStateFile(int id);
    const std::filesystem::path& stateFolder() const;
    std::filesystem::path stateFile(int id) const;
    SlotTails& tails() { return tails_; }

private:
    void releaseHold(InstrumentSlot& slot);
    void showUnloaded(InstrumentSlot& slot);
    // The buffer size as the plug-ins' usual cycle length: new instances are created with it,
    // running ones are told when it changes.
    std::uint32_t nominalFrames() const;
    void tellNominalFrames();

    const Platform& platform_;
    const Slots& slots_;
    const Catalogue& catalogue_;
    EngineLifecycle& lifecycle_;
    MidiEndpoints& midi_;
    TransportClock& transport_;
    ExtLoading& ext_;
    CrashRecovery& crashRecovery_;
    SoundRestore sounds_;
    SlotTails tails_;
    std::uint32_t toldNominalFrames_ = 0;
    Connection bufferSizeWatch_;
    Lifetime life_;
};

} // namespace tessiro
