#pragma once

#include "load/RenderStats.h"
#include "platform/MainLoop.h"
#include "util/Signal.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace tessiro {

class AudioSystem;
class Clock;
class ProcessInfo;

// How hard the computer works for the sound while the host runs: the DSP load (the share of
// each cycle that rendering takes), the process's CPU use and memory, and the dropouts. The
// render thread only times its cycles (RenderStats); everything else happens on the main
// thread in a quarter-second tick. Main thread.
class LoadMonitor {
public:
    // Without process information CPU and memory are not measured.
    LoadMonitor(MainLoop& loop, const Clock& clock, AudioSystem& audio, ProcessInfo* process);
    ~LoadMonitor();
    LoadMonitor(const LoadMonitor&) = delete;
    LoadMonitor& operator=(const LoadMonitor&) = delete;

    // --- Observable state (changed only when a figure moves past its threshold) -----------
    Observable<bool> isActive{false};
    Observable<double> dsp{0};             // 1.0 = 100 %, may exceed it
    Observable<double> cpu{0};             // 0-1 of the whole computer
    Observable<std::uint64_t> ramBytes{0}; // resident memory
    Observable<int> dropouts{0};           // since start or the last reset

    // Measures from now on, stopping first; sampleRate is the output's nominal rate.
    void start(double sampleRate);
    // DSP, CPU, memory and dropouts keep their last values.
    void stop();
    void tick();
    void updateRAM();
    void resetDropouts() { dropouts.set(0); }

    // Present while started; for tests and benchmarks.
    const RenderStats* stats() const { return stats_.get(); }

    static constexpr double tickInterval = 0.25;
    // Dropouts right after a start are the stream settling, not the computer falling behind.
    static constexpr double settlingSeconds = 2.0;
    static constexpr double dspThreshold = 0.005;
    static constexpr double cpuThreshold = 0.002;
    static constexpr std::uint64_t ramThreshold = 1000000;

private:
    void takeDsp();
    void countDropouts(double now);
    void sampleCpu(double now);

    MainLoop& loop_;
    const Clock& clock_;
    AudioSystem& audio_;
    ProcessInfo* process_;

    std::unique_ptr<RenderStats> stats_;
    bool observing_ = false; // the audio system took stats_ as its render observer
    // Raised on the audio system's notification thread.
    std::shared_ptr<std::atomic<std::uint64_t>> overloads_;
    std::uint64_t lastOverloads_ = 0;
    std::uint64_t lastGaps_ = 0;
    TaskId timer_ = 0;
    double startedAt_ = 0;
    double lastCPUTime_ = 0;
    double lastWall_ = 0;
    int ticks_ = 0;
};

} // namespace tessiro
