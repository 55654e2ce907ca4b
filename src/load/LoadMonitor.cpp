#include "load/LoadMonitor.h"

#include "platform/AudioSystem.h"
#include "platform/Clock.h"
#include "platform/ProcessInfo.h"

#include <algorithm>
#include <cmath>

namespace tessiro {

namespace {

constexpr double dspFallPerTick = 0.7; // the shown load falls by at most 30 % a tick
constexpr int ticksPerCpuSample = 4;   // once a second

} // namespace

LoadMonitor::LoadMonitor(MainLoop& loop, const Clock& clock, AudioSystem& audio,
                         ProcessInfo* process)
    : loop_(loop), clock_(clock), audio_(audio), process_(process) {}

LoadMonitor::~LoadMonitor() {
    stop();
}

void LoadMonitor::start(double sampleRate) {
    stop();
    stats_ = std::make_unique<RenderStats>(clock_, sampleRate);
    // Without an observer DSP stays 0 and no gaps are counted; overloads still are.
    observing_ = audio_.setRenderObserver(stats_.get());

    overloads_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    audio_.setOverloadHandler(
        [overloads = overloads_] { overloads->fetch_add(1, std::memory_order_acq_rel); });
    lastOverloads_ = lastGaps_ = 0;
    dropouts.set(0);
    dsp.set(0);
    ticks_ = 0;

    startedAt_ = lastWall_ = clock_.uptime();
    lastCPUTime_ = process_ ? process_->cpuSeconds() : 0;
    updateRAM();
    isActive.set(true);
    timer_ = loop_.startTimer(tickInterval, [this] { tick(); });
}

void LoadMonitor::stop() {
    if (timer_) loop_.cancel(timer_);
    timer_ = 0;
    // The render thread lets go of the stats before they are freed.
    if (observing_) audio_.setRenderObserver(nullptr);
    observing_ = false;
    if (overloads_) audio_.setOverloadHandler({});
    overloads_.reset();
    stats_.reset();
    isActive.set(false);
}

void LoadMonitor::tick() {
    if (!stats_) return;
    double now = clock_.uptime();
    takeDsp();
    countDropouts(now);
    if (++ticks_ % ticksPerCpuSample == 0) sampleCpu(now);
}

// Rises at once to a new peak, falls gently after one.
void LoadMonitor::takeDsp() {
    double peak = stats_->takePeakLoad();
    double shown = dsp.get();
    double next = shown <= peak ? peak : std::max(peak, dspFallPerTick * shown);
    if (std::fabs(next - shown) > dspThreshold) dsp.set(next);
}

// A dropout may show up as a gap, as an overload or as both: the larger count is the truth.
void LoadMonitor::countDropouts(double now) {
    std::uint64_t gaps = stats_->gaps();
    std::uint64_t overloads = overloads_->load(std::memory_order_acquire);
    std::uint64_t newGaps = gaps - lastGaps_;
    std::uint64_t newOverloads = overloads - lastOverloads_;
    lastGaps_ = gaps;
    lastOverloads_ = overloads;
    std::uint64_t added = std::max(newGaps, newOverloads);
    if (now - startedAt_ > settlingSeconds && added > 0) dropouts.set(dropouts + int(added));
}

void LoadMonitor::sampleCpu(double now) {
    if (process_) {
        double used = process_->cpuSeconds();
        double wall = now - lastWall_;
        // A clock that stood still or went back gives no figure, but the next one starts here.
        if (wall > 0) {
            int processors = std::max(1, process_->activeProcessorCount());
            double share = std::clamp((used - lastCPUTime_) / wall / processors, 0.0, 1.0);
            if (std::fabs(share - cpu.get()) > cpuThreshold) cpu.set(share);
        }
        lastCPUTime_ = used;
    }
    lastWall_ = now;
    updateRAM();
}

void LoadMonitor::updateRAM() {
    if (!process_) return;
    auto bytes = process_->residentBytes();
    if (!bytes) return;
    std::uint64_t shown = ramBytes.get();
    std::uint64_t change = *bytes > shown ? *bytes - shown : shown - *bytes;
    if (change > ramThreshold) ramBytes.set(*bytes);
}

} // namespace tessiro
