#pragma once

#include "backends/lv2/AtomSequence.h"
#include "backends/lv2/Lv2Features.h"
#include "backends/lv2/Lv2Messages.h"
#include "backends/lv2/Lv2OutputMix.h"
#include "backends/lv2/Lv2RunGate.h"
#include "backends/lv2/Lv2Transport.h"
#include "backends/lv2/Lv2Worker.h"
#include "backends/lv2/StateText.h"
#include "platform/PluginHost.h"
#include "util/SpscQueue.h"

#include <lilv/lilv.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessiro {

class Lv2Editor;
class Lv2Library;
class Lv2World;

// One LV2 plug-in, created, connected and activated, seen as a stereo instrument.
class Lv2Instance final : public PluginInstance {
public:
    // The largest piece handed to the plug-in's run(); longer cycles are rendered in pieces.
    static constexpr std::uint32_t blockFrames = maximumFramesToRender;
    // Bytes of each atom port buffer (and of the events staged for one cycle).
    static constexpr std::uint32_t sequenceBytes = 32768;

    struct ControlPort {
        std::uint32_t index;
        std::string symbol;
        std::string name;
        float minimum;
        float maximum;
        float defaultValue;
    };

    // Any thread but the render thread; slow plug-ins take a while. On failure returns null
    // and sets `error` to a text for the user. `nominalFrames` is the usual cycle length the
    // plug-in is told of (the maximum when unknown).
    static std::unique_ptr<Lv2Instance> create(std::shared_ptr<Lv2World> world,
                                               const std::string& pluginUri, double sampleRate,
                                               std::string& error,
                                               std::uint32_t nominalFrames = blockFrames);
    // Main thread, once the render thread let go: deactivates and cleans up.
    ~Lv2Instance() override;

    void setMaximumFramesToRender(std::uint32_t frames) override;
    // Tells a plug-in with the options interface at once; others saw the value they were
    // created with.
    void setNominalFramesToRender(std::uint32_t frames) override;
    int outputBusCount() const override;
    bool setOutputFormat(double sampleRate, int channels) override;
    std::optional<PlistDictionary> fullState() override;
    // Files inside the folder are named relative to it (with the folder under filesKey), and
    // the files the plug-in made are copied there; with `gather`, lilv links every other file
    // in, and the links become files of their own. A folder outside the data folder is not
    // used: the state is fullState().
    std::optional<PlistDictionary> fullStateWithFiles(const StateFilesFolder& files) override;
    void setFullState(const PlistDictionary& state) override;
    // Parses under the plug-in world's lock; what it returns restores without that lock.
    std::function<void()> prepareFullState(const PlistDictionary& state) override;
    // Main thread: gives the instance a state it was not saved with (a preset) while it plays
    // on; the render thread skips it for the moment the restore takes. False when a render
    // under way did not end in time.
    bool applyState(const LilvState& state);
    // Plug-ins that declare state:threadSafeRestore; their port values then reach run()
    // through the control changes, so there must be room for all of them.
    bool restoresWhileRendering() const override {
        return safeRestore_ && controls_.size() <= controlChangeRoom / 2;
    }
    std::uint64_t soundEdits() const override { return soundEdits_; }
    void connectTransport(const TransportSource& source) override { transport_->connect(source); }
    // Deactivating and activating again is LV2's way back to a plug-in's initial sound.
    void reset() override;
    // Render thread: never blocks or allocates.
    void receiveMidi(std::uint32_t frame, const std::uint8_t* bytes,
                     std::size_t length) noexcept override;
    // Render thread: never blocks or allocates.
    void render(std::uint32_t frames, float* left, float* right) noexcept override;
    // Render thread: never blocks or allocates. The plug-in's own output buffers where its
    // two sides are one output each and the block fits in one run.
    RenderedBlock renderInPlace(std::uint32_t frames, float* left, float* right) noexcept override;

    // Main thread: the input control ports, in port order, and their current values.
    const std::vector<ControlPort>& controlPorts() const { return controls_; }
    std::optional<float> controlValue(std::string_view symbol) const;
    // Main thread: takes effect at the start of the next render(). False for an unknown symbol
    // or when too many changes wait already.
    bool setControlValue(std::string_view symbol, float value);
    // Any thread: what the plug-in last wrote to an output control port.
    std::optional<float> outputValue(std::string_view symbol) const;
    // Main thread: every control port's value by port index, the input ones as last set and
    // the output ones as the plug-in last wrote them.
    void
    visitControlValues(const std::function<void(std::uint32_t index, float value)>& visit) const;

    PluginEditor* editor() override;
    // Main thread: by port index, for editors that speak port numbers.
    const ControlPort* controlAt(std::uint32_t portIndex) const;

    // What an output control port showed at the end of a cycle, for the plug-in's editor.
    struct PortNotification {
        std::uint32_t portIndex;
        float value;
    };
    // Main thread: the next change of an output control port; false when none waits.
    bool takeNotification(PortNotification& notification) {
        return notifications_.try_dequeue(notification);
    }

    // Atom messages to and from the plug-in, for its editors. Main thread.
    Lv2Messages& messages() { return messages_; }
    // Whether the plug-in has parameters it is told about through patch messages.
    bool hasPatchParameters() const { return patchParameters_; }
    // The features lilv's state calls are given.
    const LV2_Feature* const* stateFeatures() const { return features_->forState(); }

    // Which of the plug-in's audio outputs feed which side, and what each output gave in the
    // last piece it ran, before the mix. Only while nothing renders.
    const Lv2OutputMix& outputMix() const { return outputMix_; }
    const std::vector<std::vector<float>>& lastOutputs() const { return audioOutputs_; }

    // For the editor host: the instance as lilv knows it. Main thread.
    LilvInstance* lilvInstance() const { return instance_; }
    const LilvPlugin* lilvPlugin() const { return plugin_; }
    const std::shared_ptr<Lv2World>& world() const { return world_; }
    const std::string& pluginUri() const { return uri_; }
    const std::string& pluginName() const { return name_; }
    double sampleRate() const { return sampleRate_; }

    // Keys of the full-state dictionary.
    static constexpr const char* uriKey = "lv2uri";
    static constexpr const char* stateKey = "lv2state";
    // The folder, relative to the data folder, that relative references of the state resolve
    // against; only in states that have such references.
    static constexpr const char* filesKey = "lv2files";

private:
    Lv2Instance(std::shared_ptr<Lv2World> world, const LilvPlugin* plugin, std::string uri,
                std::string name, double sampleRate);
    // Under the world's lock: what every port is connected to, allocated once.
    bool describePorts(std::string& error);
    // Under the world's lock. Null dirs: files keep their full paths.
    LilvState* captureLocked(const char* copyDir, const char* linkDir, const char* saveDir);
    std::string textOf(const LilvState* state, const char* baseUri) const;
    // Under the world's lock: the state saved into `folder` as lilv saves a bundle, which
    // links the files from outside into it, and read back from there; null on failure.
    LilvState* savedInto(const LilvState& state, const std::filesystem::path& folder);

    // Render thread: never blocks or allocates.
    void applyControlChanges() noexcept;
    // Render thread: never blocks or allocates.
    void notifyOutputControls() noexcept;
    // Render thread: never blocks or allocates.
    void skip(std::uint32_t offset, std::uint32_t frames, float* left, float* right) noexcept;
    // Render thread: never blocks or allocates.
    // `left` null: the outputs stay in the plug-in's buffers.
    void renderPieces(std::uint32_t frames, float* left, float* right) noexcept;
    void runPiece(std::uint32_t offset, std::uint32_t frames, float* left, float* right) noexcept;

    // Must not overlap run() unless the plug-in restores while it renders.
    void restore(const LilvState& state);
    const ControlPort* findControl(std::string_view symbol) const;
    static const void* portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void setPortValue(const char* symbol, void* self, const void* value, uint32_t size,
                             uint32_t type);
    // The same while the plug-in renders: through the control changes.
    static void queuePortValue(const char* symbol, void* self, const void* value, uint32_t size,
                               uint32_t type);
    static std::optional<float> portNumber(const void* value, uint32_t size, uint32_t type);

    std::shared_ptr<Lv2World> world_;
    const LilvPlugin* plugin_;
    std::string uri_;
    std::string name_;
    double sampleRate_;
    std::atomic<std::uint32_t> pieceFrames_{blockFrames};

    Lv2RunGate gate_; // entered around every run(); outlives the worker
    Lv2Worker worker_;
    std::filesystem::path madeFiles_; // where the plug-in makes files (state:makePath)
    std::unique_ptr<Lv2Features> features_;
    std::unique_ptr<Lv2Library> library_;
    LilvInstance lilvInstance_{};
    LilvInstance* instance_ = nullptr; // &lilvInstance_ once the plug-in is instantiated
    // The last full state taken and its text, under the world's lock: the autosave takes the
    // state every second, and writing it out as text is most of that cost.
    LilvState* lastState_ = nullptr;
    std::string lastStateText_;
    // The same for the state with its files named from a folder, while none are gathered.
    LilvState* lastFilesState_ = nullptr;
    std::string lastFilesFolder_;
    std::optional<PlistDictionary> lastFilesResult_;
    // A plug-in without the state interface has no state but its control values: while none
    // was written since a state was taken, taking it again would give the same.
    bool unchangedSince(std::uint64_t writes) const;
    bool keepsOwnState_ = true;
    std::uint64_t controlWrites_ = 0; // main thread, as the mirror
    std::uint64_t lastStateWrites_ = 0;
    std::uint64_t lastFilesWrites_ = 0;
    // Under the world's lock: the files the last texts name. The autosave takes every state
    // each second, and a text that did not change is not read through again.
    const StateTextReferences& referencesOfLocked(const std::string& text);
    struct ScannedText {
        std::string text;
        StateTextReferences references;
    };
    std::array<ScannedText, 2> scanned_; // the text before and after its files moved in
    std::size_t nextScanned_ = 0;
    bool active_ = false;
    bool safeRestore_ = false;
    std::uint64_t soundEdits_ = 0; // main thread

    // What the plug-in's ports are connected to, allocated once.
    std::vector<float> portValues_;  // one per port; control ports read and write here
    std::vector<void*> portBuffers_; // one per port, null for an optional one left out
    std::vector<ControlPort> controls_;
    std::vector<float> controlMirror_; // main thread's view of controls_, same order
    std::vector<float> silence_;
    std::vector<std::vector<float>> audioOutputs_;
    Lv2OutputMix outputMix_;
    std::vector<std::unique_ptr<AtomSequence>> atomInputs_;
    std::vector<std::unique_ptr<AtomSequence>> atomOutputs_;
    AtomSequence* midiInput_ = nullptr;
    std::vector<std::vector<float>> scratch_; // CV and surplus ports
    std::unique_ptr<Lv2Transport> transport_;
    struct OutputControl {
        std::uint32_t index;
        std::string symbol;
    };
    std::vector<OutputControl> outputControls_;
    std::unique_ptr<std::atomic<float>[]> outputMirror_; // after each run, same order

    // Render-side state: events of the coming cycle, and control changes from the main thread.
    std::unique_ptr<AtomSequence> pending_;
    std::uint32_t deliveredUntil_ = 0; // frames of pending_ handed to the plug-in this call
    LV2_URID midiEventType_;
    struct ControlChange {
        std::uint32_t control; // index into controls_
        float value;
        std::uint32_t generation;
    };
    static constexpr std::size_t controlChangeRoom = 256;
    PolledSpscQueue<ControlChange> controlChanges_{controlChangeRoom};
    // A restored state outdates changes still queued: they carry an older generation.
    std::atomic<std::uint32_t> generation_{0};

    // What the editor was last told of each output control port (render side, same order).
    std::vector<float> notified_;
    moodycamel::ReaderWriterQueue<PortNotification> notifications_{512};

    Lv2Messages messages_;
    bool patchParameters_ = false;

    std::unique_ptr<Lv2Editor> editor_; // made on first use, before the instance goes
};

} // namespace tessiro
