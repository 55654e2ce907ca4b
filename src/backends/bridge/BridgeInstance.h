#pragma once

#include "backends/bridge/BridgeProtocol.h"
#include "platform/PluginHost.h"

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tessiro {

class BridgeEditor;
class Lv2World;

// A plug-in hosted by a tessiro-bridge process, seen as any other instance. Audio and MIDI go
// through one shared block per instance (kept across restarts of the process), everything
// else over the socket pair, on the main thread. A monitor thread notices a process that died,
// closed its socket, wrote nonsense or missed its deadline for two seconds, and ends it.
class BridgeInstance final : public PluginInstance {
public:
    struct Launch {
        std::string bridgePath; // the tessiro-bridge executable
        std::optional<std::string> lv2Path;
        std::string pluginUri;
        double sampleRate = 0;
        // Where the plug-in makes its files, and the folder that states name their files
        // folders inside (the bridge checks both).
        std::string filesFolder;
        std::string dataFolder;
        std::uint32_t nominalFrames = maximumFramesToRender;
        // Where the editor finds the plug-in's description and presets; none: no editor.
        std::shared_ptr<Lv2World> world;
    };

    // Any thread but the render thread: starts the process and loads the plug-in in it. On
    // failure returns null and sets `error` to a text for the user.
    static std::unique_ptr<BridgeInstance> create(Launch launch, std::string& error);
    // Main thread, once the render thread let go: asks the process to quit and reaps it.
    ~BridgeInstance() override;

    void setMaximumFramesToRender(std::uint32_t frames) override;
    int outputBusCount() const override { return outputBusCount_; }
    bool setOutputFormat(double sampleRate, int channels) override;
    std::optional<PlistDictionary> fullState() override;
    std::optional<PlistDictionary> fullStateWithFiles(const StateFilesFolder& files) override;
    void setFullState(const PlistDictionary& state) override;
    void reset() override;
    // As the bridge tells it; a number no machine could hold counts as unknown.
    std::optional<std::uint64_t> processMemory() override;
    // Tells the bridge without waiting; a plug-in with the options interface hears it there.
    void setNominalFramesToRender(std::uint32_t frames) override;
    std::uint64_t soundEdits() const override { return soundEdits_; }
    // The automatic editor (a plug-in's own editor cannot live across processes).
    PluginEditor* editor() override;
    // Render thread: never blocks or allocates.
    void receiveMidi(std::uint32_t frame, const std::uint8_t* bytes,
                     std::size_t length) noexcept override;
    // Render thread: wakes the bridge. Never blocks or allocates.
    void beginRender(std::uint32_t frames) noexcept override;
    bool rendersElsewhere() const override { return true; }
    // Render thread: waits for the bridge until the deadline, silence after it. Never
    // allocates; the only system calls are the futex wake and wait.
    void render(std::uint32_t frames, float* left, float* right) noexcept override;
    // Render thread: as render(), the block read where the bridge wrote it.
    RenderedBlock renderInPlace(std::uint32_t frames, float* left, float* right) noexcept override;
    void setFailureHandler(FailureHandler handler) override;
    void restart(std::function<void(bool ok)> done) override;

    // How long render() waits for the bridge, as a share of the cycle's own length. 0.7 keeps
    // a late bridge from making the whole cycle late; tests comparing samples wait longer.
    void setDeadlineShare(double share);
    // Cycles the bridge missed since the instance was created.
    std::uint64_t lateCycles() const { return lateCycles_.load(std::memory_order_acquire); }
    // The bridge process now (0 while there is none).
    pid_t processId() const;

    // For the editor, main thread. Changes go to the bridge without waiting for an answer,
    // and are kept until the bridge's sound is next fetched, so that a bridge started anew
    // after a crash gets them again. Returns the change's sequence number.
    std::uint32_t sendControl(std::uint32_t index, float value);
    void sendFile(const std::string& uri, const std::string& path);
    // Answers from the bridge, unchecked; absent when it did not answer.
    std::optional<Bytes> askFiles();
    std::optional<Bytes> askSavePreset(const std::string& name, const std::string& folder);
    // What the bridge last published, unchecked: a control port's value (absent before the
    // first publication, or past the ports shown), the sequence number of the last change it
    // took in, and a count that moves when the plug-in reported a file.
    std::optional<float> publishedValue(std::uint32_t index) const;
    std::uint32_t editsTaken() const;
    std::uint32_t filesReported() const;

    // A bridge that misses its deadline this long in a row counts as hung.
    static constexpr double hangSeconds = 2.0;

private:
    struct Process {
        pid_t pid = 0;
        int control = -1; // our end of the socket pair
        int pidfd = -1;   // readable once the process ended (-1 where the kernel has none)
    };
    BridgeInstance(Launch launch, int memoryFd, bridge::SharedBlock* block);
    // Any thread: a new process with the plug-in loaded and, when given, the sound restored.
    std::optional<Process> launchProcess(const std::optional<PlistDictionary>& state,
                                         std::string& error);
    static void endProcess(Process& process, bool askFirst);
    // Any thread but the render thread: a request that wants an answer. False when the bridge
    // did not answer in time or sent nonsense: it is then taken for broken.
    bool ask(const bridge::Message& request, bridge::MessageType answerType, Bytes& answer,
             int timeoutMs);
    void monitorLoop();
    void failed(std::string reason);
    void rememberState(const PlistDictionary& state);
    // The state as the bridge gives it for `request` (a getState payload).
    std::optional<PlistDictionary> askState(Bytes request);
    // Any thread, holding controlMutex_: sends without waiting; a failure counts as a broken
    // bridge.
    void sendToBridge(int control, const bridge::Message& message);
    // Holding controlMutex_: the editor's changes since the last sound, to a new process.
    void replayUnsavedEdits();
    bridge::Message controlMessage(std::uint32_t sequence, std::uint32_t index, float value) const;

    // Render thread: never blocks or allocates.
    void sendCycle(std::uint32_t frames) noexcept;
    bool awaitCycle() noexcept;
    // True when the bridge rendered this cycle's `frames` into the shared block in time.
    bool awaitRendered(std::uint32_t frames) noexcept;

    const Launch launch_;
    const int memoryFd_;
    bridge::SharedBlock* const block_;
    int outputBusCount_ = 0;
    std::atomic<std::uint32_t> maxFrames_{maximumFramesToRender};

    mutable std::mutex controlMutex_; // the process and its socket
    Process process_;
    std::mutex stateMutex_;
    std::optional<PlistDictionary> lastState_;
    // Editor changes since lastState_, by port index and by file parameter URI.
    std::map<std::uint32_t, float> unsavedControls_;
    std::map<std::string, std::string> unsavedFiles_;

    std::atomic<std::uint32_t> nominalFrames_;
    std::atomic<std::uint32_t> editSequence_{0};
    std::uint64_t soundEdits_ = 0; // main thread
    std::unique_ptr<BridgeEditor> editor_;

    std::mutex handlerMutex_;
    FailureHandler failureHandler_;
    std::thread monitor_;
    std::atomic<bool> stopping_{false};
    std::thread restarter_;

    // Shared with the render thread.
    std::atomic<bool> live_{false};   // a process is there and answers
    std::atomic<bool> inside_{false}; // the render thread is between beginRender and render
    std::atomic<bool> garbage_{false};
    std::atomic<double> deadlineShare_{0.7};
    std::atomic<std::uint64_t> lateCycles_{0};
    std::atomic<std::uint64_t> lateFramesInARow_{0};

    // Render thread only.
    std::uint32_t sequence_ = 0;
    std::uint32_t sentFrames_ = 0; // frames of the cycle under way, 0 none
    bool begun_ = false;
    bool priorityKnown_ = false; // the render thread's priority has been told to the bridge
    std::int64_t deadlineNs_ = 0;
    std::array<bridge::MidiEvent, bridge::maxMidiEvents> staged_{};
    std::uint32_t stagedCount_ = 0;
};

} // namespace tessiro
