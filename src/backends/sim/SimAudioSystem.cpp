#include "backends/sim/SimAudioSystem.h"

#include <algorithm>

namespace tessiro {

void SimAudioSystem::addDevice(SimAudioDevice device) {
    devices_.push_back(std::move(device));
}

void SimAudioSystem::removeDevice(std::uint32_t id) {
    std::erase_if(devices_, [id](const SimAudioDevice& d) { return d.description.id == id; });
}

SimAudioDevice* SimAudioSystem::device(std::uint32_t id) {
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [id](const SimAudioDevice& d) { return d.description.id == id; });
    return it == devices_.end() ? nullptr : &*it;
}

bool SimAudioSystem::isStarted() const {
    std::lock_guard guard(streamMutex_);
    return callback_ != nullptr;
}

bool SimAudioSystem::devices(std::vector<AudioDeviceDescription>& out) {
    if (deviceListFails) return false;
    out.clear();
    for (const auto& d : devices_)
        out.push_back(d.description);
    return true;
}

std::optional<double> SimAudioSystem::nominalSampleRate(std::uint32_t id) {
    auto* d = device(id);
    return d ? d->nominalSampleRate : std::nullopt;
}

std::optional<std::uint32_t> SimAudioSystem::bufferFrameSize(std::uint32_t id) {
    auto* d = device(id);
    return d ? d->bufferFrameSize : std::nullopt;
}

std::optional<BufferSizeRange> SimAudioSystem::bufferFrameSizeRange(std::uint32_t id) {
    auto* d = device(id);
    return d ? d->bufferFrameSizeRange : std::nullopt;
}

int SimAudioSystem::setBufferFrameSize(std::uint32_t id, std::uint32_t frames) {
    bufferSets.push_back({id, frames});
    auto* d = device(id);
    if (!d) return unknownDeviceStatus;
    if (d->bufferSetStatus != 0) return d->bufferSetStatus;
    d->bufferFrameSize = frames;
    return 0;
}

int SimAudioSystem::bindOutput(std::uint32_t id) {
    ++bindCalls;
    if (bindStatus != 0) return bindStatus;
    if (!device(id)) return unknownDeviceStatus;
    boundDevice = id;
    return 0;
}

bool SimAudioSystem::start(RenderCallback& callback, std::string& error) {
    ++startCalls;
    if (startFailure) {
        error = *startFailure;
        return false;
    }
    std::lock_guard guard(streamMutex_);
    callback_ = &callback;
    return true;
}

void SimAudioSystem::stop() {
    ++stopCalls;
    std::lock_guard guard(streamMutex_);
    callback_ = nullptr;
}

void SimAudioSystem::setInput(std::vector<std::vector<float>> channels) {
    std::lock_guard guard(streamMutex_);
    input_ = std::move(channels);
}

bool SimAudioSystem::runCycle(std::uint32_t frames, std::vector<MidiInputEvent> midi) {
    std::lock_guard guard(streamMutex_);
    if (!callback_) return false;
    // Resizing to the size already held allocates nothing: steady cycles stay allocation-free.
    left_.assign(frames, 0.f);
    right_.assign(frames, 0.f);
    inputPointers_.resize(input_.size());
    for (std::size_t c = 0; c < input_.size(); ++c) {
        if (input_[c].size() < frames) input_[c].resize(frames, 0.f);
        inputPointers_[c] = input_[c].data();
    }
    double rate = 48000;
    if (auto* d = device(boundDevice); d && d->nominalSampleRate && *d->nominalSampleRate > 0)
        rate = *d->nominalSampleRate;

    AudioCycle cycle;
    cycle.frames = frames;
    cycle.sampleRate = rate;
    cycle.sampleTime = sampleTime_;
    cycle.hostTime =
        clock_ ? clock_->hostTicks() : static_cast<std::uint64_t>(double(sampleTime_) / rate * 1e9);
    cycle.output[0] = left_.data();
    cycle.output[1] = right_.data();
    cycle.input = inputPointers_.empty() ? nullptr : inputPointers_.data();
    cycle.inputChannels = static_cast<int>(inputPointers_.size());
    cycle.midi = midi.data();
    cycle.midiCount = midi.size();
    cycle.midiOut = midiOut_;
    cycle.transport = serverTransport ? &*serverTransport : nullptr;
    if (observer_) observer_->willRender(cycle);
    if (aroundRender) aroundRender(true);
    callback_->render(cycle);
    if (aroundRender) aroundRender(false);
    if (observer_) observer_->didRender(cycle);
    sampleTime_ += frames;
    return true;
}

void SimAudioSystem::triggerConfigurationChange() {
    if (configurationChanged_) configurationChanged_();
}

bool SimAudioSystem::setRenderObserver(RenderObserver* observer) {
    std::lock_guard guard(streamMutex_);
    if (refusesRenderObserver && observer) return false;
    observer_ = observer;
    return true;
}

void SimAudioSystem::triggerOverload() {
    if (overloaded_) overloaded_();
}

} // namespace tessiro
