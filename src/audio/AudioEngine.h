#pragma once

#include "platform/AudioSystem.h"
#include "platform/Clock.h"
#include "platform/PluginHost.h"
#include "platform/Transport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessiro {

class MidiRouter;

// One block copied out of the graph by a tap, as the tap thread hands it on.
struct TapBlock {
    int stream = 0; // 0-7: a slot after its gain stage; sumStream: the sum of all slots
    const float* channels[2] = {nullptr, nullptr};
    std::uint32_t frames = 0;
    std::int64_t sampleTime = 0; // engine sample time of the first frame
    std::uint64_t hostTime = 0;  // host ticks of the first frame
    static constexpr int sumStream = 8;
};

// Tessiro's own audio graph: per slot instrument -> gain -> meter tap -> sum (+ sum tap) ->
// master volume -> output. Exists while the host runs. The main thread publishes an immutable
// render plan; the render thread never blocks, allocates or logs.
class AudioEngine final : public RenderCallback, public RenderNotifier {
public:
    // Called on the tap thread for every tapped block, in order per stream.
    using TapHandler = std::function<void(const TapBlock&)>;

    AudioEngine(AudioSystem& audio, MidiRouter& router, double sampleRate, TapHandler taps);
    ~AudioEngine() override; // stops first when still running
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Main thread.
    bool start(std::string& error);
    // Empty once stopped; else why the audio system gave up waiting for the render thread,
    // which may then still be inside this engine: keep the engine alive.
    std::string stop();
    bool isRunning() const;
    double sampleRate() const;

    void setMasterVolume(float volume); // 0-1
    // Puts an instrument into slot `slot` (replacing any) at unity gain until setGainDb.
    void attach(int slot, std::shared_ptr<PluginInstance> instrument);
    // The same, starting at the given gain (a muted slot is never heard at unity meanwhile).
    void attach(int slot, std::shared_ptr<PluginInstance> instrument, float gainDb);
    // Several at once: the render thread changes all of them at one cycle boundary.
    struct Attachment {
        int slot = 0;
        std::shared_ptr<PluginInstance> instrument;
        float gainDb = 0;
    };
    void attach(const std::vector<Attachment>& instruments);
    void detach(int slot);
    // Takes the slot's instrument out of it as detach() does, but lets it ring out into the
    // slot at the gain it had: it is rendered until its output has stayed below -90 dBFS for
    // 100 ms, or for `limitSeconds` at most (fading out at the end). False, with nothing
    // changed, when the slot is empty or every place for a tail is taken.
    bool ringOut(int slot, double limitSeconds);
    // Takes the tails that have ended out of the graph, telling `removed` of each; the
    // instances die with the last plan that holds them, here on the main thread.
    void removeEndedTails(
        const std::function<void(int slot, const std::shared_ptr<PluginInstance>&)>& removed);
    std::size_t tailCount() const;
    // What rendering the tails keeps, whether any rings or not (allocated with the engine).
    std::size_t tailMixerBytes() const;
    bool isAttached(int slot) const;
    void setGainDb(int slot, float db);
    // True once for each run of blocks the render thread silenced since the last call,
    // because the slot's sound held NaN or infinity.
    bool takeInvalidOutput(int slot);
    // Runs fn while the render thread leaves that slot alone (silent meanwhile), e.g. to
    // restore a state into a running instance. False, with fn never run, when the render thread
    // stays inside a cycle too long to be sure it left the slot: fn never overlaps a render.
    bool withSlotPaused(int slot, const std::function<void()>& fn);
    struct BetweenCycles {
        bool ran = false;
        std::uint32_t missedCycles = 0; // cycles the slot stayed silent because fn still ran
        double seconds = 0;             // how long fn took
    };
    // Runs fn in the idle part of a period, while the render thread leaves that slot alone:
    // the slot is silent only for the cycles fn overlaps. When no cycle ends for a few periods
    // (the audio system is not cycling), as withSlotPaused.
    BetweenCycles runBetweenCycles(int slot, const std::function<void()>& fn);
    // Main thread: waits until a whole cycle has run after this call, so that what the main
    // thread queued for the render thread has been acted on. False when no cycle came in time
    // (the audio system is not cycling).
    bool waitForCycle(double timeoutSeconds);
    // Frees retired plans and instances the render thread has let go of.
    void collect();

    // Main thread: the largest magnitude the slot played (after its gain) since the last call.
    float takePeak(int slot);
    // Main thread: which taps copy their blocks, one bit per stream (1 << stream); all of them
    // from the start. A tap costs a copy every cycle, so keep on only those something reads.
    void setTappedStreams(std::uint32_t streams);
    static constexpr std::uint32_t allTaps = (1u << (TapBlock::sumStream + 1)) - 1;

    // Main thread: returns once every block tapped so far has been handed to the tap handler
    // (or after a second when the tap thread is stuck). For tests that read what taps feed.
    void waitForTaps();
    // Blocks the taps lost because the tap thread fell behind.
    std::uint64_t droppedTapBlocks() const;
    // Host ticks are taken as nanoseconds unless a clock says otherwise (they only matter for
    // the host times of cycles longer than tapBlockFrames).
    void setHostClock(const Clock* clock);

    // Main thread: observers called at the start of every cycle (the transport clock).
    int addRenderObserver(RenderObserver& observer) override;
    void removeRenderObserver(RenderObserver& observer) override;
    static constexpr int maximumRenderObservers = 4;
    static constexpr int tooManyObserversStatus = -1;

    // The largest block a tap delivers: longer cycles are tapped in several blocks.
    static constexpr std::uint32_t tapBlockFrames = 8192;

    // Render thread: never blocks or allocates.
    void render(AudioCycle& cycle) noexcept override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tessiro
