#pragma once

#include "host/InstrumentSlot.h"
#include "platform/MainLoop.h"
#include "platform/SharedTypes.h"
#include "setups/SetupStore.h"
#include "util/Lifetime.h"
#include "util/PlistValue.h"
#include "util/Signal.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

class Catalogue;
class EngineLifecycle;
class PluginInstance;
class PluginLoading;
class SetupOperations;
struct Platform;
struct PluginInfo;
struct SetupSlot;

// Which stored setups are kept ready, under "keepSetupsReady".
enum class KeepSetupsReady { all = 0, neighbours = 1, off = 2 };

// Keeps the stored setups ready in memory while the engine runs: in every setup, each slot whose
// instrument differs from the one the slot holds now gets an instance made in the background
// (created, its sound restored, activated, never rendered), so that recalling the setup swaps
// them all in at one cycle boundary instead of loading them. Setups are made ready one at a
// time, nearest to the active one first, while their memory stays within the budget. A ready
// instance is recalled only while it matches its setup's file, the slot and the device's rate;
// anything else drops it (on the main thread) and makes it again. Main thread.
class ReadySetups {
public:
    ReadySetups(const Platform& platform, const Slots& slots, const Catalogue& catalogue,
                EngineLifecycle& lifecycle, PluginLoading& loading, SetupOperations& setups);
    ~ReadySetups();
    ReadySetups(const ReadySetups&) = delete;
    ReadySetups& operator=(const ReadySetups&) = delete;

    static constexpr const char* keepKey = "keepSetupsReady";     // KeepSetupsReady as a number
    static constexpr const char* budgetKey = "readySetupsBudget"; // bytes
    KeepSetupsReady keep() const;
    void setKeep(KeepSetupsReady keep);
    // A quarter of the machine's memory unless set (1 GiB when the machine does not say).
    std::uint64_t budget() const;
    void setBudget(std::uint64_t bytes);

    // Per place, the memory its ready instances hold; absent: the place loads on recall.
    Observable<std::array<std::optional<std::uint64_t>, setupPlaceCount>> readyMemory;
    // All of it together.
    Observable<std::uint64_t> totalMemory{0};

    // A recall, slot by slot before the slot takes the place's configuration (config, state):
    // true when the slot's ready instance will take its place at commit(); false: it loads as
    // usual. commit() swaps every claimed instance in at one cycle boundary.
    bool claim(int place, const InstrumentSlot& slot, const SlotConfig& config,
               const std::optional<PlistDictionary>& state);
    void commit();

    // Something the ready setups depend on may have changed: looked at again once the main loop
    // is idle.
    void refresh();
    // A place's file was written or removed: its instances are stale.
    void placeChanged(int place);
    // Every ready instance goes (the engine stops, the host quits).
    void dropAll();

    // An instance counts at least this much: a measurement may see nothing when freed memory
    // is reused.
    static constexpr std::uint64_t leastInstanceMemory = 1 << 20;

private:
    struct Entry {
        std::string pluginID;
        bool ownProcess = false;
        std::optional<PlistDictionary> state;
        double rate = 0;       // the engine's
        double outputRate = 0; // the format it was given
        bool outOfProcess = false;
        std::int64_t token = 0;
        std::shared_ptr<PluginInstance> unit; // null while it is being made
        std::string name;
        std::uint64_t memory = 0;
        std::optional<std::uint64_t> ownMemory; // what its own process told, out of process
    };
    struct Place {
        std::array<std::optional<Entry>, slotCount> slots;
        bool leftOut = false; // by the budget, said once
    };
    // The place whose instances are being made (one place at a time, so its memory is its own).
    struct Making {
        int place = -1;
        std::vector<int> slots;
        int pending = 0;
        std::optional<std::uint64_t> residentBefore;
        double startedAt = 0;
    };
    struct Claimed {
        int slot = 0;
        Entry entry;
        std::string replacedPluginID;
        bool replacedOwnProcess = false;
        std::string replacedName;
        std::shared_ptr<PluginInstance> replacedUnit; // ringing out until its tail has ended
    };
    // An instance a recall replaced, waiting for the render thread to let go of it before it
    // becomes a ready instance of the setup that was active before.
    struct Replaced {
        std::shared_ptr<PluginInstance> unit;
        int slot = 0;
        int place = 0;
        std::string pluginID;
        bool ownProcess = false;
        std::string name;
        double since = 0;
    };

    void sync();
    std::vector<int> placesInScope() const;
    const PluginInfo* pluginInfo(const std::string& id) const;
    bool wanted(const SlotConfig& config, const InstrumentSlot& slot) const;
    bool matches(const Entry& entry, const SlotConfig& config,
                 const std::optional<PlistDictionary>& state) const;
    void make(int place, int slot, const SetupSlot& wantedSlot);
    void made(int place, int slot, std::int64_t token, std::shared_ptr<PluginInstance> unit,
              std::optional<std::uint64_t> ownMemory, std::optional<std::string> error);
    void watchFailure(int place, int slot, const std::shared_ptr<PluginInstance>& unit);
    void finishMaking();
    void leaveOut(int place);
    void drop(int place, int slot);
    void dropPlace(int place);
    std::uint64_t placeMemory(int place) const;
    static std::string memoryKey(const std::string& pluginID, bool outOfProcess);
    std::uint64_t estimate(const std::string& pluginID, bool outOfProcess) const;
    void publishMemory();
    void takeBackReplaced();
    std::optional<std::uint64_t> resident() const;
    void watchSlots();

    const Platform& platform_;
    const Slots& slots_;
    const Catalogue& catalogue_;
    EngineLifecycle& lifecycle_;
    PluginLoading& loading_;
    SetupOperations& setups_;
    Lifetime life_;
    std::array<Place, setupPlaceCount> places_;
    Making making_;
    std::vector<Claimed> claimed_;
    std::vector<Replaced> replaced_;
    // Per plug-in, in process or apart, the most one took.
    std::map<std::string, std::uint64_t> learnedMemory_;
    std::int64_t lastToken_ = 0;
    bool syncPosted_ = false;
    TaskId replacedTimer_ = 0;
    std::vector<Connection> wiring_;
    std::vector<Connection> slotWiring_;
};

} // namespace tessiro
