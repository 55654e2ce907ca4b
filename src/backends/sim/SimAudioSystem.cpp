/*
 * Plays an audio system whose devices, failures and cycles are set by the caller. start() stores
 * the render callback, and runCycle() then fills an AudioCycle, feeds the started input streams
 * and calls the callback, on the calling thread. streamMutex_ is held through all of that, so
 * stop() waits for a running cycle to finish. The mutex isn't recursive: code called from inside a
 * cycle must not call a method that locks it, such as isStarted() or stop().
 */
#include "backends/sim/SimAudioSystem.h"

#include <algorithm>

namespace tessiro {

namespace {

// The transport a test gave the simulated server.
class FixedTransport final : public ServerTransportQuery {
public:
    explicit FixedTransport(const ServerTransport& value) : value_(value) {}
    ServerTransport query() const noexcept override { return value_; }

private:
    ServerTransport value_;
};

} // namespace

void SimAudioSystem::addDevice(SimAudioDevice device) {
    devices_.push_back(std::move(device));
}

void SimAudioSystem::removeDevice(std::uint32_t id) {
    // Streams opened on the device stay in inputs_: a started one still gets its input in each
    // cycle, while readFormat() and start() on it now fail.
    std::erase_if(devices_, [id](const SimAudioDevice& d) { return d.description.id == id; });
}

SimAudioDevice* SimAudioSystem::device(std::uint32_t id) {
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [id](const SimAudioDevice& d) { return d.description.id == id; });
    // Points into devices_, so adding or removing a device can invalidate it.
    return it == devices_.end() ? nullptr : &*it;
}

bool SimAudioSystem::isStarted() const {
    std::lock_guard guard(streamMutex_);
    return callback_ != nullptr;
}

bool SimAudioSystem::devices(std::vector<AudioDeviceDescription>& out) {
    // On failure the caller's list keeps what it held.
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
    // Recorded before the checks, so refused requests are listed too.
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
    // Only the address is kept: the callback must stay alive until stop() or dropConnection()
    // clears it.
    callback_ = &callback;
    return true;
}

std::string SimAudioSystem::stop() {
    ++stopCalls;
    std::lock_guard guard(streamMutex_);
    // Cleared even when a stopFailure is scripted; the failure changes only the text returned.
    callback_ = nullptr;
    return stopFailure.value_or("");
}

// The stream the host holds; the system keeps its state so a cycle can reach it.
class SimAudioSystem::Input final : public InputStream {
public:
    Input(SimAudioSystem& system, std::uint32_t device) : system_(system), device_(device) {}
    ~Input() override {
        // Waiting for the lock keeps a stream from vanishing while deliverInput() walks the list.
        // The system must outlive its streams.
        std::lock_guard guard(system_.streamMutex_);
        std::erase_if(system_.inputs_, [this](const OpenInput& o) { return o.stream == this; });
    }
    int readFormat(InputFormat& format) override {
        SimAudioDevice* d = system_.device(device_);
        if (!d) return unknownDeviceStatus;
        if (d->inputFormatStatus != 0) return d->inputFormatStatus;
        // An absent rate reads as 0 here, with a status of success.
        format.sampleRate = d->nominalSampleRate.value_or(0);
        format.channels = d->streamInputChannels.value_or(d->description.inputChannels);
        return 0;
    }
    std::uint32_t maximumFrames() override { return 0; }
    int setReceiver(int left, int right, InputReceiver& receiver) override {
        std::lock_guard guard(system_.streamMutex_);
        OpenInput* o = find();
        if (!o) return unknownDeviceStatus;
        o->left = left;
        o->right = right;
        o->receiver = &receiver;
        return 0;
    }
    int start() override {
        SimAudioDevice* d = system_.device(device_);
        if (!d) return unknownDeviceStatus;
        if (d->inputStartStatus != 0) return d->inputStartStatus;
        std::lock_guard guard(system_.streamMutex_);
        OpenInput* o = find();
        // setReceiver() has to come first; without a receiver the start fails with
        // unknownDeviceStatus even though the device is listed.
        if (!o || !o->receiver) return unknownDeviceStatus;
        o->started = true;
        return 0;
    }
    void stop() override {
        std::lock_guard guard(system_.streamMutex_);
        if (OpenInput* o = find()) o->started = false;
    }

private:
    // With streamMutex_ held.
    OpenInput* find() {
        // The result points into inputs_, which may reallocate when another stream opens, so it
        // must not be kept after the lock is released.
        for (auto& o : system_.inputs_)
            if (o.stream == this) return &o;
        return nullptr;
    }
    SimAudioSystem& system_;
    std::uint32_t device_;
};

std::unique_ptr<InputStream> SimAudioSystem::openInput(std::uint32_t id, InputOpenFailure& failure,
                                                       int& status) {
    ++openInputCalls;
    SimAudioDevice* d = device(id);
    // A listed device without input channels fails the same way as an unlisted one.
    if (!d || d->description.inputChannels <= 0) {
        failure = InputOpenFailure::selectingInput;
        status = unknownDeviceStatus;
        return nullptr;
    }
    if (d->inputOpenStatus != 0) {
        failure = InputOpenFailure::creatingInput;
        status = d->inputOpenStatus;
        return nullptr;
    }
    auto stream = std::make_unique<Input>(*this, id);
    std::lock_guard guard(streamMutex_);
    // Starts with no receiver and not started, so cycles pass it over until both are set. The raw
    // pointer stays valid because the stream's destructor removes this entry.
    inputs_.push_back({stream.get(), id});
    return stream;
}

int SimAudioSystem::openInputs() const {
    std::lock_guard guard(streamMutex_);
    return int(inputs_.size());
}

int SimAudioSystem::startedInputs() const {
    std::lock_guard guard(streamMutex_);
    return int(std::count_if(inputs_.begin(), inputs_.end(),
                             [](const OpenInput& o) { return o.started; }));
}

void SimAudioSystem::setInput(std::uint32_t device, std::vector<std::vector<float>> channels) {
    std::lock_guard guard(streamMutex_);
    input_[device] = std::move(channels);
}

// Called with streamMutex_ held, on the cycle's thread.
void SimAudioSystem::deliverInput(std::uint32_t frames) {
    for (const OpenInput& o : inputs_) {
        if (!o.started || !o.receiver) continue;
        auto it = input_.find(o.device);
        // Without setInput() for the device, the receiver isn't called at all, rather than being
        // given silence.
        if (it == input_.end()) continue;
        auto& channels = it->second;
        // The padding stays in the stored channel: 256 samples met by a 512-frame cycle become 512
        // for good. A longer channel delivers its first samples again in each cycle, as no read
        // position is kept.
        for (auto& c : channels)
            if (c.size() < frames) c.resize(frames, 0.f);
        // Channels count from 0, so with two stored channels a stream asking for channel 2 is
        // skipped.
        if (o.left >= int(channels.size()) || o.right >= int(channels.size())) continue;
        o.receiver->captured(channels[std::size_t(o.left)].data(),
                             channels[std::size_t(o.right)].data(), frames);
    }
}

bool SimAudioSystem::runCycle(std::uint32_t frames, std::vector<MidiInputEvent> midi) {
    std::unique_lock guard(streamMutex_);
    if (!callback_) {
        // Released before the handler runs, so that it may call start() or isStarted(). Sample
        // time doesn't move in a stopped cycle.
        guard.unlock();
        if (stoppedMidi_) {
            for (const auto& event : midi)
                stoppedMidi_(event);
        }
        return false;
    }
    // Resizing to the size already held allocates nothing: steady cycles stay allocation-free.
    left_.assign(frames, 0.f);
    right_.assign(frames, 0.f);
    // Used when the bound device is unlisted or its rate is absent or not positive.
    double rate = 48000;
    if (auto* d = device(boundDevice); d && d->nominalSampleRate && *d->nominalSampleRate > 0)
        rate = *d->nominalSampleRate;

    AudioCycle cycle;
    cycle.frames = frames;
    cycle.sampleRate = rate;
    cycle.sampleTime = sampleTime_;
    // Without a clock, sample 24000 at 48000 Hz gives 0.5 s, or 500,000,000 ticks.
    cycle.hostTime =
        clock_ ? clock_->hostTicks() : static_cast<std::uint64_t>(double(sampleTime_) / rate * 1e9);
    cycle.output[0] = left_.data();
    cycle.output[1] = right_.data();
    cycle.midi = midi.data();
    cycle.midiCount = midi.size();
    cycle.midiOut = midiOut_;
    // The cycle points to this local and to the midi argument, so neither pointer may be used
    // after runCycle() returns.
    const FixedTransport fixed(serverTransport.value_or(ServerTransport{}));
    cycle.transport = serverTransport ? &fixed : nullptr;
    if (observer_) observer_->willRender(cycle);
    if (aroundRender) aroundRender(true);
    deliverInput(frames);
    callback_->render(cycle);
    if (aroundRender) aroundRender(false);
    if (observer_) observer_->didRender(cycle);
    // Advanced after rendering, so a cycle carries the time of its first frame: two cycles of 512
    // from the start see 0, then 512.
    sampleTime_ += frames;
    // The exchange comes last so that a cycle failing another condition leaves the handler armed.
    // Once disarmed, it isn't called again until awaitRenderedMidi() or a new handler arms it.
    if (!midi.empty() && renderedMidi_ && std::this_thread::get_id() == mainThread_ &&
        renderedMidiArmed_.exchange(false)) {
        // The handler may call methods that take the lock.
        guard.unlock();
        ++renderedMidiCalls;
        renderedMidi_();
    }
    return true;
}

void SimAudioSystem::triggerConfigurationChange() {
    if (configurationChanged_) configurationChanged_();
}

void SimAudioSystem::dropConnection() {
    {
        // The lock ends with this block, since the change handler may call start(), which takes it
        // again.
        std::lock_guard guard(streamMutex_);
        callback_ = nullptr;
    }
    // Raised before the handler runs, so that it already reads the new generation.
    ++connection_;
    triggerConfigurationChange();
}

bool SimAudioSystem::setRenderObserver(RenderObserver* observer) {
    std::lock_guard guard(streamMutex_);
    // Removing the observer with null works even while refusing.
    if (refusesRenderObserver && observer) return false;
    observer_ = observer;
    return true;
}

void SimAudioSystem::triggerOverload() {
    if (overloaded_) overloaded_();
}

} // namespace tessiro
