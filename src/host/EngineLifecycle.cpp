#include "host/EngineLifecycle.h"

#include "audio/AudioEngine.h"
#include "host/DeviceLists.h"
#include "host/HostTexts.h"
#include "host/MidiEndpoints.h"
#include "load/LoadMonitor.h"
#include "platform/AudioSystem.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/SharedTypes.h"
#include "recording/SessionRecorder.h"
#include "transport/TransportClock.h"
#include "util/Diagnostics.h"
#include "util/NumberText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tessiro {

namespace {

// The meters move 15 times a second; the tick drains the outbox too.
constexpr double tickInterval = 1.0 / 15.0;
// What a cycle took from a device reaches the main thread at once, but a steady stream of MIDI
// wakes it for that no more often than this; MIDI that comes within half of it before the tick
// waits for the tick. So the outbox is drained at most 30 times a second, tick included.
constexpr double drainGap = 1.0 / 30.0;
// Without the tick: what the main thread queued for the router is taken by the next cycle, and
// what that cycle left is drained this long after (longer than the largest buffer's cycle).
constexpr double drainAfterQueued = 0.2;

} // namespace

double EngineLifecycle::deviceSampleRate(std::uint32_t device) const {
    auto rate = platform_.audio.nominalSampleRate(device);
    return rate && *rate > 0 ? *rate : 48000.0;
}

EngineLifecycle::EngineLifecycle(const Platform& platform, const Slots& slots, DeviceLists& devices,
                                 MidiEndpoints& midi, LoadMonitor& load, TransportClock& transport,
                                 SessionRecorder& recorder,
                                 std::function<void(const std::string&)> report)
    : platform_(platform), slots_(slots), devices_(devices), midi_(midi), load_(load),
      transport_(transport), recorder_(recorder), report_(std::move(report)) {
    midi_.queuedWhileRendering = [this] {
        if (tickTimer_ || queuedDrain_) return;
        queuedDrain_ = platform_.mainLoop.postAfter(drainAfterQueued, life_.weakly([this] {
            queuedDrain_ = 0;
            drain();
        }));
    };
    platform_.audio.setConfigurationChangeHandler(life_.weakly([this] { configurationChanged(); }));
    outputWatch_ = devices_.selectedOutputChanged.connect([this] {
        if (isRunning) {
            stop();
            start();
        }
    });
}

EngineLifecycle::~EngineLifecycle() {
    midi_.queuedWhileRendering = nullptr;
    stopTimers();
    if (engine_) engine_->stop();
    engine_.reset();
}

double EngineLifecycle::outputSampleRate() const {
    return deviceSampleRate(devices_.selectedOutputID);
}

void EngineLifecycle::setSlotGain(int id, float db) {
    if (engine_) engine_->setGainDb(id, db);
}

void EngineLifecycle::applyGain(const InstrumentSlot& slot) {
    if (slot.gainNode()) setSlotGain(slot.id, slot.effectiveGainDb());
}

void EngineLifecycle::clearPeak(int id) {
    if (engine_) engine_->takePeak(id);
}

void EngineLifecycle::tapForRecording() {
    if (!engine_) return;
    engine_->setTappedStreams(recorder_.recordStems ? AudioEngine::allTaps
                                                    : 1u << SessionRecorder::mixStream);
    tapping_ = true;
}

void EngineLifecycle::start() {
    if (isRunning) return;
    // The audio server may have come up since Tessiro started: look again before giving up.
    if (!midi_.hasClient()) {
        midi_.setupMIDI();
        if (midi_.hasClient()) midi_.refreshMIDISources();
    }
    auto device = devices_.selectedOutput();
    if (!device) {
        devices_.refreshOutputDevices();
        device = devices_.selectedOutput();
    }
    if (!device) {
        std::string reason = platform_.audio.unavailableReason();
        report_(reason.empty() ? texts::chooseOutputDevice.str()
                               : texts::couldNotStartAudio.str() + reason);
        return;
    }
    const std::string deviceName = device->name;

    double rate = deviceSampleRate(devices_.selectedOutputID);
    auto engine = std::make_unique<AudioEngine>(platform_.audio, midi_.router(), rate,
                                                [this](const TapBlock& block) { tapped(block); });
    if (int status = platform_.audio.bindOutput(devices_.selectedOutputID); status != 0) {
        diagnostic("Nie ustawiono urządzenia wyjściowego, błąd " + std::to_string(status));
    }
    applyBufferSize();
    engine->setMasterVolume(masterVolume);
    // Nothing reads the taps until a recording starts.
    tapping_ = false;
    engine->setTappedStreams(0);
    sumNode_ = true;

    std::string error;
    if (!engine->start(error)) {
        sumNode_ = false;
        report_(texts::couldNotStartAudio.str() + error);
        return;
    }
    engine_ = std::move(engine);
    isRunning.set(true);
    lastStart_ = platform_.clock.uptime();
    startedConnection_ = platform_.audio.connectionGeneration();
    report_(texts::runningOutput.str() + deviceName);
    load_.start(rate);
    followWindow();
    transport_.start(*engine_, rate);

    started.emit();
}

void EngineLifecycle::stop() {
    if (recorder_.isRecording) recorder_.stop();
    if (!isRunning && !engine_) return;
    stopping.emit();
    stopTimers();
    if (restartWork_) {
        platform_.mainLoop.cancel(restartWork_);
        restartWork_ = 0;
    }
    sumNode_ = false;
    std::string failure = engine_ ? engine_->stop() : std::string();
    transport_.stop();
    if (failure.empty()) {
        engine_.reset();
    } else {
        // The render thread may still be inside the engine: it is never freed.
        static auto* abandoned = new std::vector<std::unique_ptr<AudioEngine>>();
        abandoned->push_back(std::move(engine_));
    }
    load_.stop();
    midi_.drainRouter();
    isRunning.set(false);
    report_(failure.empty() ? texts::stopped.str() : texts::couldNotStopAudio.str() + failure);
}

void EngineLifecycle::stopTimers() {
    if (tickTimer_) platform_.mainLoop.cancel(tickTimer_);
    tickTimer_ = 0;
    cancel(midiDrain_);
    cancel(queuedDrain_);
    platform_.audio.setRenderedMidiHandler({});
}

void EngineLifecycle::cancel(TaskId& task) {
    if (task) platform_.mainLoop.cancel(task);
    task = 0;
}

void EngineLifecycle::drainAfterMidi() {
    if (midiDrain_) return;
    auto& loop = platform_.mainLoop;
    const double wait = lastDrain_ + drainGap - loop.now();
    if (tickTimer_ && nextTick_ - (loop.now() + std::max(wait, 0.0)) < drainGap / 2) return;
    auto drainNow = [this] {
        lastDrain_ = platform_.mainLoop.now();
        drain();
    };
    if (wait <= 0) {
        drainNow();
        return;
    }
    midiDrain_ = loop.postAfter(wait, life_.weakly([this, drainNow] {
        midiDrain_ = 0;
        drainNow();
    }));
}

void EngineLifecycle::setWindowVisible(bool visible) {
    if (windowVisible_ == visible) return;
    windowVisible_ = visible;
    if (engine_) followWindow();
}

void EngineLifecycle::followWindow() {
    platform_.audio.setRenderedMidiHandler(life_.weakly([this] { drainAfterMidi(); }));
    if (windowVisible_) {
        if (tickTimer_) return;
        cancel(queuedDrain_); // the tick drains it
        // What the peaks gathered while nothing showed them says nothing of the sound now.
        for (int i = 0; i < slotCount; ++i)
            engine_->takePeak(i);
        metersFresh_ = true;
        nextTick_ = platform_.mainLoop.now() + tickInterval;
        tickTimer_ = platform_.mainLoop.startTimer(tickInterval, life_.weakly([this] { tick(); }));
    } else {
        if (tickTimer_) platform_.mainLoop.cancel(tickTimer_);
        tickTimer_ = 0;
        // What the last tick did not see yet.
        drain();
    }
}

void EngineLifecycle::tick() {
    cancel(midiDrain_);
    lastDrain_ = platform_.mainLoop.now();
    nextTick_ = lastDrain_ + tickInterval;
    platform_.audio.awaitRenderedMidi();
    midi_.drainRouter();
    if (!engine_) return;
    engine_->collect();
    updateMeters();
    stopUnreadTaps();
}

void EngineLifecycle::drain() {
    // Before the outbox is read: a cycle that comes later asks again.
    platform_.audio.awaitRenderedMidi();
    midi_.drainRouter();
    if (!engine_) return;
    engine_->collect();
    invalidSound_.check(*engine_, slots_);
    stopUnreadTaps();
}

void EngineLifecycle::stopUnreadTaps() {
    if (tapping_ && !recorder_.isSessionOpen()) {
        tapping_ = false;
        engine_->setTappedStreams(0);
    }
}

void EngineLifecycle::refreshMeters() {
    if (tickTimer_ || !engine_) return;
    metersFresh_ = true;
    updateMeters();
}

void EngineLifecycle::setBufferSize(int frames) {
    if (!bufferSize.set(frames)) return;
    platform_.preferences.setInt("buffer", frames);
    applyBufferSize();
}

void EngineLifecycle::applyBufferSize() {
    if (devices_.selectedOutputID == 0u) return;
    setBufferSizeOn(devices_.selectedOutputID);
    std::vector<std::uint32_t> extDevices;
    for (auto& s : slots_) {
        if (s->pluginID.get() != extInPluginID) continue;
        for (const auto& d : devices_.inputDevices.get()) {
            if (s->extDeviceUID.get() && d.uid == *s->extDeviceUID.get()) {
                extDevices.push_back(d.id);
                break;
            }
        }
    }
    std::sort(extDevices.begin(), extDevices.end());
    extDevices.erase(std::unique(extDevices.begin(), extDevices.end()), extDevices.end());
    for (auto id : extDevices) {
        if (id != devices_.selectedOutputID.get()) setBufferSizeOn(id);
    }
    changed.emit();
}

void EngineLifecycle::setBufferSizeOn(std::uint32_t device) {
    auto& audio = platform_.audio;
    // Without a server there is nothing to ask; its status code would read as a refused size.
    if (!audio.unavailableReason().empty()) return;
    double wanted = bufferSize;
    if (auto range = audio.bufferFrameSizeRange(device); range && range->minimum > 0) {
        wanted = std::min(range->maximum, std::max(range->minimum, wanted));
    }
    auto target = static_cast<std::uint32_t>(wanted);
    if (auto current = audio.bufferFrameSize(device); current && *current == target) return;
    if (int status = audio.setBufferFrameSize(device, target); status != 0) {
        diagnostic("Urządzenie nie przyjęło bufora " + std::to_string(target) + ", błąd " +
                   std::to_string(status));
    }
}

int EngineLifecycle::actualBufferSize() const {
    if (devices_.selectedOutputID != 0u) {
        if (auto size = platform_.audio.bufferFrameSize(devices_.selectedOutputID);
            size && *size != 0) {
            return int(*size);
        }
    }
    return bufferSize;
}

std::string EngineLifecycle::latencyText() const {
    double rate = deviceSampleRate(devices_.selectedOutputID);
    int size = actualBufferSize();
    std::string format(texts::latencyFormat.get());
    // The format holds two "%.1f"; fill them in order, as the language writes numbers.
    std::string text;
    std::string values[2] = {decimalText(size / rate * 1000.0, 1), decimalText(rate / 1000.0, 1)};
    int next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 4, "%.1f") == 0 && next < 2) {
            text += values[next++];
            i += 3;
        } else {
            text += format[i];
        }
    }
    if (size != bufferSize.get()) text += texts::deviceSet.str() + std::to_string(size) + ")";
    return text;
}

void EngineLifecycle::setMasterVolume(float volume) {
    masterVolume.set(volume);
    if (engine_) engine_->setMasterVolume(volume);
    platform_.preferences.setDouble("volume", volume);
}

void EngineLifecycle::configurationChanged() {
    if (!isRunning) return;
    // The engine's own start produces such notifications; but an audio system that went away
    // meanwhile, or dropped the connection the engine started on (PipeWire does when a linked
    // source vanishes, and answers a new connection at once), is no echo of the start. A server
    // may apply the requested buffer size only now (PipeWire does), so what the views compute
    // is refreshed even for an echo.
    if (platform_.clock.uptime() - lastStart_ < 1.5 &&
        platform_.audio.unavailableReason().empty() &&
        platform_.audio.connectionGeneration() == startedConnection_) {
        changed.emit();
        return;
    }
    if (restartWork_) platform_.mainLoop.cancel(restartWork_);
    restartWork_ = platform_.mainLoop.postAfter(0.5, life_.weakly([this] {
        restartWork_ = 0;
        handleConfigurationChange();
    }));
}

void EngineLifecycle::handleConfigurationChange() {
    if (!isRunning) return;
    double now = platform_.clock.uptime();
    std::erase_if(recentRestarts_, [now](double t) { return now - t >= 10.0; });
    if (recentRestarts_.size() < 4) {
        recentRestarts_.push_back(now);
        diagnostic("Zmiana konfiguracji audio – restart");
        devices_.refreshOutputDevices();
        if (isRunning) {
            stop();
            start();
        }
    } else {
        diagnostic("Zmiana konfiguracji audio – zbyt często, zatrzymuję");
        recentRestarts_.clear();
        stop();
        report_(texts::configurationChangedClickStart);
    }
}

// Tap thread.
void EngineLifecycle::tapped(const TapBlock& block) {
    recorder_.append(block.stream, block.channels, 2, block.frames, block.sampleTime,
                     block.hostTime);
}

void EngineLifecycle::updateMeters() {
    if (!engine_) return;
    invalidSound_.check(*engine_, slots_);
    std::array<float, slotCount> peaks;
    for (int i = 0; i < slotCount; ++i)
        peaks[size_t(i)] = engine_->takePeak(i);
    double now = platform_.clock.uptime();
    for (auto& s : slots_) {
        if (!s->gainNode()) continue;
        float g = peaks[size_t(s->id)];
        MeterState& m = s->meter;
        if (g >= 0.98f) {
            m.clipUntil = now + 1.5;
            m.clipping.set(true);
        } else if (m.clipping && now > m.clipUntil) {
            m.clipping.set(false);
        }
        float l = (20.0f * std::log10(std::max(g, 0.000001f)) + 60.0f) / 60.0f;
        l = std::clamp(l, 0.0f, 1.0f);
        float current = m.level;
        float next = metersFresh_ || l > current - 0.08f ? l : current - 0.08f;
        if (std::fabs(next - current) > 0.01f || (metersFresh_ && next != current))
            m.level.set(next);
    }
    metersFresh_ = false;
}

} // namespace tessiro
