#include "audio/AudioEngine.h"

#include "audio/FlushDenormals.h"
#include "audio/GainStage.h"
#include "audio/MixKernels.h"
#include "audio/RenderPlan.h"
#include "audio/SlotRenderState.h"
#include "audio/TailMixer.h"
#include "audio/TapRing.h"
#include "midi/MidiRouter.h"
#include "util/Diagnostics.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tessiro {

namespace {

constexpr std::uint32_t blockFrames = AudioEngine::tapBlockFrames;
// Room for four of the largest blocks, and for a few hundred of the smallest.
constexpr std::uint32_t tapRingFrames = 4 * blockFrames;
constexpr std::size_t tapRingBlocks = 1024;
constexpr auto pauseWaitStep = std::chrono::microseconds(200);
constexpr auto pauseWaitLimit = std::chrono::seconds(2);
// How long a slot lent between cycles waits for its turn beyond a few periods, before the
// render thread counts as not cycling.
constexpr auto handoverWaitMargin = std::chrono::milliseconds(10);
constexpr int handoverWaitPeriods = 3;

bool validSlot(int slot) {
    return slot >= 0 && slot < slotCount;
}

} // namespace

struct AudioEngine::Impl {
    Impl(AudioSystem& audioSystem, MidiRouter& midiRouter, double rate, TapHandler tapHandler)
        : audio(audioSystem), router(midiRouter), sampleRate(rate), taps(std::move(tapHandler)),
          sumLeft(blockFrames), sumRight(blockFrames), scratchLeft(blockFrames),
          scratchRight(blockFrames), tailLeft(blockFrames), tailRight(blockFrames),
          sumTap(tapRingFrames, tapRingBlocks), tails(blockFrames, rate) {
        for (auto& s : slots)
            s = std::make_unique<SlotRenderState>(blockFrames, tapRingFrames, tapRingBlocks);
    }

    void renderBlock(const RenderPlan* current, const AudioCycle& cycle, std::uint32_t offset,
                     std::uint32_t frames) noexcept;
    // Renders the slot's instrument and leaves in its state where the block is and the gain
    // ramp it goes into the sum with (no block while paused).
    [[gnu::always_inline]] inline void renderSlot(SlotRenderState& state,
                                                  const RenderPlan::Slot& entry,
                                                  std::uint32_t frames, bool paused) noexcept;
    // Adds the slot's tails to its kept block (for its meter and taps) and to the sum.
    void mixTails(const RenderPlan* current, SlotRenderState& state, std::size_t slot,
                  std::uint32_t frames) noexcept;
    // Raises the slot's meter; true, with the slot silenced, for NaN or infinity.
    bool settlePeak(SlotRenderState& state, std::uint32_t peak, std::uint32_t frames) noexcept {
        if (peak < nonFinitePeakBits) {
            raisePeak(state.peakBits, peak);
            return false;
        }
        dropInvalid(state, frames);
        return true;
    }
    void dropInvalid(SlotRenderState& state, std::uint32_t frames) noexcept;
    // Sums again what the slots put into it, leaving out any silenced since.
    void resum(std::uint32_t frames) noexcept;
    void tapLoop();
    bool drainTaps();
    // Returns once a cycle under way has ended; false, with the line written, when it does not
    // end in time.
    bool waitOutCycleInFlight(const std::string& stuckLine);

    AudioSystem& audio;
    MidiRouter& router;
    const double sampleRate;
    const TapHandler taps;
    std::atomic<double> hostTicksPerSecond{1e9};

    // Main thread.
    bool running = false;
    std::uint32_t lastAttachment = 0;
    std::array<std::uint32_t, slotCount> attachments{}; // current attachment per slot, 0 none
    std::array<float, slotCount> gains{};               // last published per slot, linear
    std::array<std::uint64_t, slotCount> invalidBlocksSeen{};
    std::thread tapThread;
    std::atomic<bool> tapStopping{false};
    // Counts the cycles that tapped something; the tap thread sleeps on it while it stays put.
    std::atomic<std::uint32_t> tapSignal{0};

    // Shared with the render thread.
    RealtimeSnapshot<RenderPlan> plan;
    std::array<std::unique_ptr<SlotRenderState>, slotCount> slots;
    std::atomic<float> masterVolume{1};
    std::atomic<std::uint32_t> tappedStreams{allTaps};
    std::array<std::atomic<RenderObserver*>, maximumRenderObservers> observers{};
    // Entries ever taken, counted from the first: those after them are empty.
    std::atomic<std::size_t> observersUsed{0};
    // Odd while the render thread is inside a cycle; withSlotPaused waits on it.
    std::atomic<std::uint64_t> renderEpoch{0};
    // Slots being paused or asked for between cycles, counted while that lasts: while there
    // are none, a cycle looks at no slot's pause or hand-over.
    std::atomic<int> slotsAttended{0};
    std::atomic<std::int64_t> periodNanoseconds{0}; // of the last cycle

    // Render thread only (the sum tap is read by the tap thread).
    float appliedMaster = 1;
    std::uint32_t pausedSlots = 0; // this cycle the instrument is left alone (or lent)
    std::uint32_t tapping = 0;     // the streams tapped this cycle
    bool tappedThisCycle = false;
    std::vector<float> sumLeft, sumRight;
    std::vector<float> scratchLeft, scratchRight; // for an output the system does not give
    std::vector<float> tailLeft, tailRight;       // the tails of one slot, for one block
    TapRing sumTap;
    TailMixer tails; // its ended marks are read by the main thread
};

AudioEngine::AudioEngine(AudioSystem& audio, MidiRouter& router, double sampleRate, TapHandler taps)
    : impl_(std::make_unique<Impl>(audio, router, sampleRate, std::move(taps))) {
    impl_->plan.publish(std::make_unique<RenderPlan>()); // render() always finds a plan
}

AudioEngine::~AudioEngine() {
    stop();
}

bool AudioEngine::start(std::string& error) {
    if (impl_->running) return true;
    impl_->tapStopping.store(false, std::memory_order_release);
    impl_->tapThread = std::thread([this] { impl_->tapLoop(); });
    if (!impl_->audio.start(*this, error)) {
        impl_->tapStopping.store(true, std::memory_order_release);
        impl_->tapSignal.fetch_add(1, std::memory_order_release);
        impl_->tapSignal.notify_one();
        impl_->tapThread.join();
        return false;
    }
    impl_->running = true;
    return true;
}

std::string AudioEngine::stop() {
    if (!impl_->running) return {};
    std::string failure = impl_->audio.stop();
    // The render thread is gone: the tap thread delivers what is left and ends.
    impl_->tapStopping.store(true, std::memory_order_release);
    impl_->tapSignal.fetch_add(1, std::memory_order_release);
    impl_->tapSignal.notify_one();
    impl_->tapThread.join();
    impl_->running = false;
    collect();
    return failure;
}

bool AudioEngine::isRunning() const {
    return impl_->running;
}

double AudioEngine::sampleRate() const {
    return impl_->sampleRate;
}

void AudioEngine::setMasterVolume(float volume) {
    impl_->masterVolume.store(std::clamp(volume, 0.f, 1.f), std::memory_order_release);
}

void AudioEngine::attach(int slot, std::shared_ptr<PluginInstance> instrument) {
    attach(slot, std::move(instrument), 0.f);
}

void AudioEngine::attach(int slot, std::shared_ptr<PluginInstance> instrument, float gainDb) {
    assert(validSlot(slot));
    if (!validSlot(slot)) return;
    if (!instrument) return detach(slot);
    attach({{slot, std::move(instrument), gainDb}});
}

void AudioEngine::attach(const std::vector<Attachment>& instruments) {
    RenderPlanEdit edit(impl_->plan);
    for (const Attachment& a : instruments) {
        assert(validSlot(a.slot) && a.instrument);
        if (!validSlot(a.slot) || !a.instrument) continue;
        std::uint32_t attachment = ++impl_->lastAttachment;
        impl_->attachments[std::size_t(a.slot)] = attachment;
        impl_->gains[std::size_t(a.slot)] = gainFromDb(a.gainDb);
        impl_->slots[std::size_t(a.slot)]->gain.store(
            GainWord{gainFromDb(a.gainDb), attachment}.pack(), std::memory_order_release);
        edit->slots[std::size_t(a.slot)] = {a.instrument, attachment};
    }
}

void AudioEngine::detach(int slot) {
    assert(validSlot(slot));
    if (!validSlot(slot) || impl_->attachments[std::size_t(slot)] == 0) return;
    impl_->attachments[std::size_t(slot)] = 0;
    RenderPlanEdit edit(impl_->plan);
    edit->slots[std::size_t(slot)] = {};
}

bool AudioEngine::ringOut(int slot, double limitSeconds) {
    assert(validSlot(slot));
    if (!validSlot(slot) || impl_->attachments[std::size_t(slot)] == 0) return false;
    const auto& tails = impl_->plan.latest()->tails;
    auto free = std::find_if(tails.begin(), tails.end(), [](const auto& t) { return !t.source; });
    if (free == tails.end()) return false;
    const double frames = std::max(0.0, limitSeconds) * impl_->sampleRate;
    RenderPlanEdit edit(impl_->plan);
    RenderPlan::Slot& entry = edit->slots[std::size_t(slot)];
    edit->tails[std::size_t(free - tails.begin())] = {std::move(entry.source), entry.attachment,
                                                      slot, impl_->gains[std::size_t(slot)],
                                                      std::uint64_t(frames)};
    entry = {};
    impl_->attachments[std::size_t(slot)] = 0;
    return true;
}

void AudioEngine::removeEndedTails(
    const std::function<void(int slot, const std::shared_ptr<PluginInstance>&)>& removed) {
    const auto& tails = impl_->plan.latest()->tails;
    std::vector<std::size_t> ended;
    for (std::size_t i = 0; i < tails.size(); ++i) {
        if (tails[i].source && impl_->tails.hasEnded(i, tails[i].attachment)) ended.push_back(i);
    }
    if (ended.empty()) return;
    {
        RenderPlanEdit edit(impl_->plan);
        for (std::size_t i : ended) {
            if (removed) removed(edit->tails[i].slot, edit->tails[i].source);
            edit->tails[i] = {};
        }
    }
    collect();
}

std::size_t AudioEngine::tailCount() const {
    const auto& tails = impl_->plan.latest()->tails;
    return std::size_t(
        std::count_if(tails.begin(), tails.end(), [](const auto& t) { return t.source; }));
}

std::size_t AudioEngine::tailMixerBytes() const {
    return impl_->tails.bytes();
}

bool AudioEngine::isAttached(int slot) const {
    return validSlot(slot) && impl_->attachments[std::size_t(slot)] != 0;
}

void AudioEngine::setGainDb(int slot, float db) {
    assert(validSlot(slot));
    if (!validSlot(slot)) return;
    GainWord word{gainFromDb(db), impl_->attachments[std::size_t(slot)]};
    impl_->gains[std::size_t(slot)] = word.gain;
    impl_->slots[std::size_t(slot)]->gain.store(word.pack(), std::memory_order_release);
}

bool AudioEngine::takeInvalidOutput(int slot) {
    if (!validSlot(slot)) return false;
    const std::uint64_t now =
        impl_->slots[std::size_t(slot)]->invalidBlocks.load(std::memory_order_relaxed);
    std::uint64_t& seen = impl_->invalidBlocksSeen[std::size_t(slot)];
    const bool more = now != seen;
    seen = now;
    return more;
}

float AudioEngine::takePeak(int slot) {
    if (!validSlot(slot)) return 0;
    return peakFromBits(
        impl_->slots[std::size_t(slot)]->peakBits.exchange(0, std::memory_order_relaxed));
}

void AudioEngine::setTappedStreams(std::uint32_t streams) {
    impl_->tappedStreams.store(streams & allTaps, std::memory_order_release);
}

bool AudioEngine::withSlotPaused(int slot, const std::function<void()>& fn) {
    assert(validSlot(slot));
    if (!validSlot(slot)) return false;
    auto& pauseDepth = impl_->slots[std::size_t(slot)]->pauseDepth;
    // Sequentially consistent, crossing the render thread's epoch increment and its reads of
    // the count and the pause: either a cycle already under way is seen here (odd epoch) and
    // waited for, or every cycle that starts later sees the count and then the pause. An even
    // epoch also covers a render thread that is not cycling at all.
    pauseDepth.fetch_add(1);
    impl_->slotsAttended.fetch_add(1);
    struct Resume {
        std::atomic<int>& depth;
        std::atomic<int>& attended;
        ~Resume() {
            depth.fetch_sub(1);
            attended.fetch_sub(1);
        }
    } resume{pauseDepth, impl_->slotsAttended};
    if (!impl_->waitOutCycleInFlight(
            "Slot " + std::to_string(slot + 1) +
            ": wątek audio nie zwolnił instrumentu, zostaje obecny dźwięk"))
        return false;
    fn();
    return true;
}

bool AudioEngine::Impl::waitOutCycleInFlight(const std::string& stuckLine) {
    std::uint64_t epoch = renderEpoch.load();
    if (epoch % 2 == 0) return true;
    auto deadline = std::chrono::steady_clock::now() + pauseWaitLimit;
    while (renderEpoch.load() == epoch) {
        if (std::chrono::steady_clock::now() > deadline) {
            diagnostic(stuckLine);
            return false;
        }
        std::this_thread::sleep_for(pauseWaitStep);
    }
    return true;
}

AudioEngine::BetweenCycles AudioEngine::runBetweenCycles(int slot,
                                                         const std::function<void()>& fn) {
    assert(validSlot(slot));
    if (!validSlot(slot)) return {};
    SlotHandover& handover = impl_->slots[std::size_t(slot)]->handover;
    const auto period =
        std::chrono::nanoseconds(impl_->periodNanoseconds.load(std::memory_order_relaxed));
    const auto deadline = std::chrono::steady_clock::now() +
                          std::min<std::chrono::steady_clock::duration>(
                              handoverWaitPeriods * period + handoverWaitMargin, pauseWaitLimit);
    // Counted until the slot is back: a cycle that sees no count takes no slot back.
    impl_->slotsAttended.fetch_add(1);
    struct Done {
        std::atomic<int>& attended;
        ~Done() { attended.fetch_sub(1); }
    } done{impl_->slotsAttended};
    handover.ask();
    // Yielding, not sleeping: the job should start as the cycle ends, not a timer tick later.
    bool borrowed = false;
    while (!(borrowed = handover.tryBorrow())) {
        if (std::chrono::steady_clock::now() > deadline && handover.withdraw()) break;
        std::this_thread::yield();
    }
    BetweenCycles result;
    const std::uint64_t missedBefore = handover.missedCycles();
    const auto started = std::chrono::steady_clock::now();
    if (borrowed) {
        fn();
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        handover.giveBack();
        result.ran = true;
    } else {
        result.ran = withSlotPaused(slot, fn);
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    result.missedCycles = std::uint32_t(handover.missedCycles() - missedBefore);
    return result;
}

int AudioEngine::addRenderObserver(RenderObserver& observer) {
    for (std::size_t i = 0; i < impl_->observers.size(); ++i) {
        auto& entry = impl_->observers[i];
        RenderObserver* empty = nullptr;
        if (entry.load() == &observer) return 0;
        if (entry.compare_exchange_strong(empty, &observer)) {
            // After the entry: a cycle that counts it also finds it.
            if (impl_->observersUsed.load() <= i) impl_->observersUsed.store(i + 1);
            return 0;
        }
    }
    return tooManyObserversStatus;
}

void AudioEngine::removeRenderObserver(RenderObserver& observer) {
    bool removed = false;
    for (auto& entry : impl_->observers) {
        RenderObserver* present = &observer;
        removed |= entry.compare_exchange_strong(present, nullptr);
    }
    // Sequentially consistent like withSlotPaused: a cycle that may still call the observer is
    // seen here and waited for.
    if (removed) impl_->waitOutCycleInFlight("Wątek audio nie zwolnił obserwatora cyklu");
}

bool AudioEngine::waitForCycle(double timeoutSeconds) {
    // Even: between cycles; a whole cycle after now ends at the second even value from here.
    std::uint64_t epoch = impl_->renderEpoch.load();
    std::uint64_t target = epoch + (epoch % 2 == 1 ? 3 : 2);
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(timeoutSeconds));
    while (impl_->renderEpoch.load() < target) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(pauseWaitStep);
    }
    return true;
}

void AudioEngine::waitForTaps() {
    if (!impl_->running) return;
    std::vector<std::pair<const TapRing*, std::uint64_t>> marks;
    for (const auto& s : impl_->slots)
        marks.emplace_back(&s->tap, s->tap.published());
    marks.emplace_back(&impl_->sumTap, impl_->sumTap.published());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (const auto& [ring, mark] : marks) {
        while (ring->consumed() < mark && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

void AudioEngine::collect() {
    impl_->plan.collect();
}

std::uint64_t AudioEngine::droppedTapBlocks() const {
    std::uint64_t n = impl_->sumTap.dropped();
    for (const auto& s : impl_->slots)
        n += s->tap.dropped();
    return n;
}

void AudioEngine::setHostClock(const Clock* clock) {
    impl_->hostTicksPerSecond.store(clock ? 1.0 / clock->secondsForHostTicks(1) : 1e9,
                                    std::memory_order_release);
}

// Render thread: never blocks or allocates.
void AudioEngine::render(AudioCycle& cycle) noexcept {
    FlushDenormals flush; // for every instrument and stage of the cycle
    Impl& d = *impl_;
    d.renderEpoch.fetch_add(1); // odd: inside (see withSlotPaused)
    const std::size_t observersUsed = d.observersUsed.load();
    for (std::size_t i = 0; i < observersUsed; ++i) {
        if (RenderObserver* observer = d.observers[i].load()) observer->willRender(cycle);
    }
    const RenderPlan* plan = d.plan.acquire();
    // Read once per cycle, after the epoch says the cycle is under way (see withSlotPaused).
    std::uint32_t paused = 0;
    if (d.slotsAttended.load() != 0) {
        for (std::size_t i = 0; i < slotCount; ++i) {
            SlotRenderState& slot = *d.slots[i];
            const bool lent = !slot.handover.takeBack();
            const bool pausedNow = slot.pauseDepth.load() > 0;
            if (!lent && pausedNow) slot.handover.countMissed();
            if (lent || pausedNow) paused |= 1u << i;
        }
    }
    d.pausedSlots = paused;
    d.tapping = d.tappedStreams.load(std::memory_order_acquire);
    d.tappedThisCycle = false;
    d.router.process(cycle);
    for (std::uint32_t done = 0; done < cycle.frames;) {
        std::uint32_t frames = std::min(blockFrames, cycle.frames - done);
        d.renderBlock(plan, cycle, done, frames);
        done += frames;
    }
    // Done with every instrument: from here to the next cycle is the idle part.
    if (d.slotsAttended.load(std::memory_order_acquire) != 0) {
        for (auto& slot : d.slots)
            slot->handover.offer();
    }
    const double rate = cycle.sampleRate > 0 ? cycle.sampleRate : d.sampleRate;
    d.periodNanoseconds.store(std::int64_t(cycle.frames / rate * 1e9), std::memory_order_relaxed);
    d.plan.release();
    if (d.tappedThisCycle) {
        // Release: the blocks pushed above are published before the tap thread wakes for them.
        d.tapSignal.fetch_add(1, std::memory_order_release);
        d.tapSignal.notify_one();
    }
    for (std::size_t i = 0; i < observersUsed; ++i) {
        if (RenderObserver* observer = d.observers[i].load()) observer->didRender(cycle);
    }
    d.renderEpoch.fetch_add(1);
}

// Render thread: never blocks or allocates.
void AudioEngine::Impl::renderBlock(const RenderPlan* current, const AudioCycle& cycle,
                                    std::uint32_t offset, std::uint32_t frames) noexcept {
    std::int64_t sampleTime = cycle.sampleTime + offset;
    double rate = cycle.sampleRate > 0 ? cycle.sampleRate : sampleRate;
    std::uint64_t hostTime =
        offset == 0 ? cycle.hostTime
                    : cycle.hostTime +
                          static_cast<std::uint64_t>(
                              offset / rate * hostTicksPerSecond.load(std::memory_order_acquire));

    // Instruments in their own process start first and render on other cores meanwhile.
    for (std::uint32_t ahead = current->aheadSlots; ahead != 0; ahead &= ahead - 1) {
        const auto i = std::size_t(std::countr_zero(ahead));
        if (!(pausedSlots & (1u << i)))
            current->slots[i].source->beginRender(std::min(maximumFramesToRender, frames));
    }
    const std::uint32_t ringing = current->heldTails ? tails.beginRender(*current, frames) : 0;
    const std::uint32_t kept = ringing | tapping;

    // Slots at a steady gain whose block nothing else reads go into the sum together, in one
    // pass; the others (a gain on its ramp, a block for tails or taps) one by one after them.
    std::array<MixSource, slotCount> steady;
    std::array<std::uint8_t, slotCount> steadySlot;
    std::size_t steadyCount = 0;
    std::uint32_t single = 0; // the slots mixed one by one, or silent with their block read
    for (std::size_t i = 0; i < slotCount; ++i) {
        SlotRenderState& state = *slots[i];
        state.heardLeft = state.heardRight = nullptr;
        const std::uint32_t bit = 1u << i;
        if (!current->slots[i].source) {
            state.playingAttachment = 0;
            single |= ringing & bit;
            continue;
        }
        renderSlot(state, current->slots[i], frames, (pausedSlots & bit) != 0);
        if (state.heardLeft && !(kept & bit) && state.heardFrom == state.heardTo) {
            steady[steadyCount] = {state.heardLeft, state.heardRight, state.heardTo};
            steadySlot[steadyCount++] = std::uint8_t(i);
        } else if (state.heardLeft || (kept & bit)) {
            single |= bit;
        }
    }
    const float master = masterVolume.load(std::memory_order_acquire);
    float* outLeft = cycle.output[0] ? cycle.output[0] + offset : scratchLeft.data();
    float* outRight = cycle.output[1] ? cycle.output[1] + offset : scratchRight.data();
    std::array<std::uint32_t, slotCount> peaks;
    // When nothing else goes into the sum or reads it, the pass that ends it writes the outputs.
    std::uint32_t sumPeak = 0;
    bool outputsWritten =
        single == 0 && !(tapping & (1u << TapBlock::sumStream)) && master == appliedMaster &&
        mixSourcesToOutputs(outLeft, outRight, sumLeft.data(), sumRight.data(), steady.data(),
                            steadyCount, frames, master, peaks.data());
    if (!outputsWritten) {
        mixSourcesInto(sumLeft.data(), sumRight.data(), steady.data(), steadyCount, frames, true,
                       peaks.data());
    }
    bool anyInvalid = false;
    std::uint32_t loudBits = 0; // at least the loudest peak's
    for (std::size_t k = 0; k < steadyCount; ++k) {
        anyInvalid |= settlePeak(*slots[steadySlot[k]], peaks[k], frames);
        loudBits |= peaks[k];
    }
    if (outputsWritten && !anyInvalid && loudBits >= finiteSumPeakBits) {
        // Loud enough that the sum might overflow: built again whole, it is checked below.
        mixSourcesInto(sumLeft.data(), sumRight.data(), steady.data(), steadyCount, frames, true,
                       peaks.data());
        outputsWritten = false;
    }
    for (std::uint32_t rest = single; rest != 0; rest &= rest - 1) {
        const auto i = std::size_t(std::countr_zero(rest));
        SlotRenderState& state = *slots[i];
        if (!state.heardLeft) {
            // Silent this block (nothing attached, or the slot paused): tails or taps read it.
            std::fill_n(state.left.begin(), frames, 0.f);
            std::fill_n(state.right.begin(), frames, 0.f);
            state.heardLeft = state.left.data();
            state.heardRight = state.right.data();
            state.heardFrom = state.heardTo = 1;
            continue;
        }
        std::uint32_t peak;
        if (kept & (1u << i)) {
            peak = mixSlotInto(sumLeft.data(), sumRight.data(), state.heardLeft, state.heardRight,
                               state.left.data(), state.right.data(), frames, state.heardFrom,
                               state.heardTo);
            state.heardLeft = state.left.data();
            state.heardRight = state.right.data();
            state.heardFrom = state.heardTo = 1;
        } else {
            peak = mixSlotInto(sumLeft.data(), sumRight.data(), state.heardLeft, state.heardRight,
                               frames, state.heardFrom, state.heardTo);
        }
        anyInvalid |= settlePeak(state, peak, frames);
    }
    if (anyInvalid) {
        resum(frames);
        outputsWritten = false;
    }

    // Tails and taps of the slots that have a block (an empty slot is tapped only while
    // its tails ring).
    for (std::uint32_t rest = kept & single; rest != 0; rest &= rest - 1) {
        const auto i = std::size_t(std::countr_zero(rest));
        SlotRenderState& state = *slots[i];
        if (ringing & (1u << i)) mixTails(current, state, i, frames);
        if (tapping & (1u << i)) {
            state.tap.push(state.left.data(), state.right.data(), frames, sampleTime, hostTime);
            tappedThisCycle = true;
        }
    }

    if (!outputsWritten) {
        sumPeak = masterInto(outLeft, outRight, sumLeft.data(), sumRight.data(), frames,
                             appliedMaster, master);
    }
    appliedMaster = master;
    // Finite slots may still sum beyond the largest float: what reaches the output never does.
    if (sumPeak >= nonFinitePeakBits) {
        std::fill_n(sumLeft.begin(), frames, 0.f);
        std::fill_n(sumRight.begin(), frames, 0.f);
        std::fill_n(outLeft, frames, 0.f);
        std::fill_n(outRight, frames, 0.f);
    }
    if (tapping & (1u << TapBlock::sumStream)) {
        sumTap.push(sumLeft.data(), sumRight.data(), frames, sampleTime, hostTime);
        tappedThisCycle = true;
    }
}

// Render thread: never blocks or allocates.
void AudioEngine::Impl::mixTails(const RenderPlan* current, SlotRenderState& state,
                                 std::size_t slot, std::uint32_t frames) noexcept {
    std::fill_n(tailLeft.begin(), frames, 0.f);
    std::fill_n(tailRight.begin(), frames, 0.f);
    tails.mixInto(*current, slot, tailLeft.data(), tailRight.data(), frames);
    addInto(sumLeft.data(), sumRight.data(), tailLeft.data(), tailRight.data(), frames);
    addInto(state.left.data(), state.right.data(), tailLeft.data(), tailRight.data(), frames);
    // The meter shows what the slot sounds, its tail included.
    raisePeak(state.peakBits, peakOf(state.left.data(), state.right.data(), frames));
}

// Render thread: never blocks or allocates.
void AudioEngine::Impl::resum(std::uint32_t frames) noexcept {
    std::fill_n(sumLeft.begin(), frames, 0.f);
    std::fill_n(sumRight.begin(), frames, 0.f);
    for (const auto& state : slots) {
        if (state->heardLeft)
            mixSlotInto(sumLeft.data(), sumRight.data(), state->heardLeft, state->heardRight,
                        frames, state->heardFrom, state->heardTo);
    }
}

// Render thread: never blocks or allocates.
void AudioEngine::Impl::dropInvalid(SlotRenderState& state, std::uint32_t frames) noexcept {
    // One broken plug-in must not silence or deafen the others: it alone is dropped (and the
    // sum built again without it).
    if (state.heardLeft == state.left.data()) {
        std::fill_n(state.left.begin(), frames, 0.f);
        std::fill_n(state.right.begin(), frames, 0.f);
    }
    state.heardLeft = state.heardRight = nullptr;
    state.invalidBlocks.fetch_add(1, std::memory_order_relaxed);
}

// Render thread: never blocks or allocates.
inline void AudioEngine::Impl::renderSlot(SlotRenderState& state, const RenderPlan::Slot& entry,
                                          std::uint32_t frames, bool paused) noexcept {
    GainWord published = GainWord::unpack(state.gain.load(std::memory_order_acquire));
    bool current = published.attachment == entry.attachment;
    if (state.playingAttachment != entry.attachment) {
        // A new instrument starts at its own gain, without a ramp from the previous one. Its gain
        // is published before the plan that holds it, so a gain word of another attachment
        // means this plan is behind: the instrument is on its way out and stays silent, muted
        // or not, rather than sounding at some level it was never given.
        state.playingAttachment = entry.attachment;
        state.appliedGain = current ? published.gain : 0.f;
    }
    // A gain meant for another attachment (the plan is a cycle behind or ahead) is not used.
    state.heardFrom = state.appliedGain;
    state.heardTo = current ? published.gain : state.appliedGain;
    state.appliedGain = state.heardTo;
    if (paused) return;

    PluginInstance::RenderedBlock block{state.left.data(), state.right.data()};
    if (frames <= maximumFramesToRender) {
        block = entry.source->renderInPlace(frames, state.left.data(), state.right.data());
    } else {
        for (std::uint32_t done = 0; done < frames;) {
            std::uint32_t n = std::min(maximumFramesToRender, frames - done);
            entry.source->render(n, state.left.data() + done, state.right.data() + done);
            done += n;
        }
    }
    state.heardLeft = block.left;
    state.heardRight = block.right;
}

void AudioEngine::Impl::tapLoop() {
    for (;;) {
        // Read before draining: a cycle that taps after this wakes the wait below at once.
        std::uint32_t signal = tapSignal.load(std::memory_order_acquire);
        // Read before draining: once stopping is seen, one pass that finds nothing ends it.
        bool stopping = tapStopping.load(std::memory_order_acquire);
        bool delivered = drainTaps();
        if (stopping && !delivered) return;
        if (!delivered) tapSignal.wait(signal, std::memory_order_acquire);
    }
}

bool AudioEngine::Impl::drainTaps() {
    bool delivered = false;
    auto drain = [&](TapRing& ring, int stream) {
        while (ring.pop([&](const TapRing::Block& b) {
            if (!taps) return;
            TapBlock block;
            block.stream = stream;
            block.channels[0] = b.left;
            block.channels[1] = b.right;
            block.frames = b.frames;
            block.sampleTime = b.sampleTime;
            block.hostTime = b.hostTime;
            taps(block);
        }))
            delivered = true;
    };
    for (int i = 0; i < slotCount; ++i)
        drain(slots[std::size_t(i)]->tap, i);
    drain(sumTap, TapBlock::sumStream);
    return delivered;
}

} // namespace tessiro
