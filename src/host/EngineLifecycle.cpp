// TessiroManager: starting and stopping the engine, buffer sizes, latency, configuration
// changes and the meters.
#include "audio/AudioEngine.h"
#include "host/HostTexts.h"
#include "host/StateFiles.h"
#include "host/TessiroManager.h"
#include "platform/AudioSystem.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/SharedTypes.h"
#include "recording/SessionRecorder.h"
#include "util/Diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tessiro {

namespace {

constexpr double meterInterval = 1.0 / 15.0;
constexpr double outboxInterval = 1.0 / 30.0;

// Locale-independent "%.1f": the window may run under a Polish locale.
std::string oneDecimal(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : std::string("0.0");
}

} // namespace

double TessiroManager::deviceSampleRate(std::uint32_t device) const {
    auto rate = platform_.audio.nominalSampleRate(device);
    return rate && *rate > 0 ? *rate : 48000.0;
}

std::optional<OutputDeviceInfo> TessiroManager::selectedOutput() const {
    for (const auto& d : outputDevices.get()) {
        if (d.id == selectedOutputID.get()) return d;
    }
    return {};
}

void TessiroManager::start() {
    if (isRunning) return;
    // The audio server may have come up since Tessiro started: look again before giving up.
    if (midiClientStatus_ != 0) {
        setupMIDI();
        if (midiClientStatus_ == 0) refreshMIDISources();
    }
    auto device = selectedOutput();
    if (!device) {
        refreshOutputDevices();
        device = selectedOutput();
    }
    if (!device) {
        std::string reason = platform_.audio.unavailableReason();
        statusMessage.set(reason.empty() ? texts::chooseOutputDevice.str()
                                         : texts::couldNotStartAudio.str() + reason);
        return;
    }
    const std::string deviceName = device->name;

    double rate = deviceSampleRate(selectedOutputID);
    auto engine = std::make_unique<AudioEngine>(platform_.audio, router_, rate,
                                                [this](const TapBlock& block) { tapped(block); });
    if (int status = platform_.audio.bindOutput(selectedOutputID); status != 0) {
        diagnostic("Nie ustawiono urządzenia wyjściowego, błąd " + std::to_string(status));
    }
    applyBufferSize();
    engine->setMasterVolume(masterVolume);
    sumNode_ = true;

    std::string error;
    if (!engine->start(error)) {
        sumNode_ = false;
        statusMessage.set(texts::couldNotStartAudio.str() + error);
        return;
    }
    engine_ = std::move(engine);
    isRunning.set(true);
    lastStart_ = platform_.clock.uptime();
    statusMessage.set(texts::runningOutput.str() + deviceName);
    load_.start(rate);
    meterTimer_ = platform_.mainLoop.startTimer(meterInterval, weakly([this] { updateMeters(); }));
    startOutboxTimer();
    transport_.start(*engine_, rate);
    autosave_.start(
        platform_.mainLoop, platform_.clock, slots_,
        [this](InstrumentSlot& s) { return captureState(s); },
        [this](InstrumentSlot& s, const PlistDictionary& state) {
            s.savedState = state;
            writeStateFile(stateFolder(), s.id, state);
        });

    for (auto& s : slots_) {
        if (!s->pluginID.get().empty()) load(*s);
    }
}

void TessiroManager::stop() {
    if (recorder_->isRecording) recorder_->stop();
    if (!isRunning && !engine_) return;
    for (auto& s : slots_)
        unload(*s, true);
    saveStatesToDisk();
    stopTimers();
    if (restartWork_) {
        platform_.mainLoop.cancel(restartWork_);
        restartWork_ = 0;
    }
    sumNode_ = false;
    if (engine_) engine_->stop();
    transport_.stop();
    engine_.reset();
    load_.stop();
    drainRouter();
    isRunning.set(false);
    statusMessage.set(texts::stopped);
}

void TessiroManager::stopTimers() {
    if (meterTimer_) platform_.mainLoop.cancel(meterTimer_);
    if (outboxTimer_) platform_.mainLoop.cancel(outboxTimer_);
    meterTimer_ = outboxTimer_ = 0;
    autosave_.stop();
}

void TessiroManager::startOutboxTimer() {
    outboxTimer_ = platform_.mainLoop.startTimer(outboxInterval, weakly([this] {
                                                     drainRouter();
                                                     if (engine_) engine_->collect();
                                                 }));
}

void TessiroManager::setBufferSize(int frames) {
    if (!bufferSize.set(frames)) return;
    platform_.preferences.setInt("buffer", frames);
    applyBufferSize();
}

void TessiroManager::applyBufferSize() {
    if (selectedOutputID == 0u) return;
    setBufferSizeOn(selectedOutputID);
    std::vector<std::uint32_t> extDevices;
    for (auto& s : slots_) {
        if (s->pluginID.get() != extInPluginID) continue;
        for (const auto& d : inputDevices.get()) {
            if (s->extDeviceUID.get() && d.uid == *s->extDeviceUID.get()) {
                extDevices.push_back(d.id);
                break;
            }
        }
    }
    std::sort(extDevices.begin(), extDevices.end());
    extDevices.erase(std::unique(extDevices.begin(), extDevices.end()), extDevices.end());
    for (auto id : extDevices) {
        if (id != selectedOutputID.get()) setBufferSizeOn(id);
    }
    changed.emit();
}

void TessiroManager::setBufferSizeOn(std::uint32_t device) {
    auto& audio = platform_.audio;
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

int TessiroManager::actualBufferSize() const {
    if (selectedOutputID != 0u) {
        if (auto size = platform_.audio.bufferFrameSize(selectedOutputID); size && *size != 0) {
            return int(*size);
        }
    }
    return bufferSize;
}

std::string TessiroManager::latencyText() const {
    double rate = deviceSampleRate(selectedOutputID);
    int size = actualBufferSize();
    std::string format(texts::latencyFormat.get());
    // The format holds two "%.1f"; fill them in order without the C locale's decimal point.
    std::string text;
    std::string values[2] = {oneDecimal(size / rate * 1000.0), oneDecimal(rate / 1000.0)};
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

void TessiroManager::setMasterVolume(float volume) {
    masterVolume.set(volume);
    if (engine_) engine_->setMasterVolume(volume);
    platform_.preferences.setDouble("volume", volume);
}

void TessiroManager::configurationChanged() {
    if (!isRunning) return;
    // The engine's own start produces such notifications; but an audio system that went away
    // meanwhile is no echo of the start.
    if (platform_.clock.uptime() - lastStart_ < 1.5 &&
        platform_.audio.unavailableReason().empty()) {
        return;
    }
    if (restartWork_) platform_.mainLoop.cancel(restartWork_);
    restartWork_ = platform_.mainLoop.postAfter(0.5, weakly([this] {
                                                    restartWork_ = 0;
                                                    handleConfigurationChange();
                                                }));
}

void TessiroManager::handleConfigurationChange() {
    if (!isRunning) return;
    double now = platform_.clock.uptime();
    std::erase_if(recentRestarts_, [now](double t) { return now - t >= 10.0; });
    if (recentRestarts_.size() < 4) {
        recentRestarts_.push_back(now);
        diagnostic("Zmiana konfiguracji audio – restart");
        refreshOutputDevices();
        if (isRunning) {
            stop();
            start();
        }
    } else {
        diagnostic("Zmiana konfiguracji audio – zbyt często, zatrzymuję");
        recentRestarts_.clear();
        stop();
        statusMessage.set(texts::configurationChangedClickStart);
    }
}

// Tap thread.
void TessiroManager::tapped(const TapBlock& block) {
    recorder_->append(block.stream, block.channels, 2, block.frames, block.sampleTime,
                      block.hostTime);
    if (block.stream < 0 || block.stream >= slotCount) return;
    float peak = 0;
    for (const float* channel : block.channels) {
        if (!channel) continue;
        for (std::uint32_t i = 0; i < block.frames; ++i)
            peak = std::max(peak, std::fabs(channel[i]));
    }
    std::lock_guard guard(lock_);
    auto& p = peaks_[size_t(block.stream)];
    if (p < peak) p = peak;
}

void TessiroManager::updateMeters() {
    if (engine_) invalidSound_.check(*engine_, slots_);
    std::array<float, 8> peaks;
    {
        std::lock_guard guard(lock_);
        peaks = peaks_;
        peaks_.fill(0);
    }
    double now = platform_.clock.uptime();
    for (auto& s : slots_) {
        if (!s->unit && !s->extNode) continue;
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
        float next = l > current - 0.08f ? l : current - 0.08f;
        if (std::fabs(next - current) > 0.01f) m.level.set(next);
    }
}

} // namespace tessiro
