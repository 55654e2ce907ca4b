#include "backends/jack/JackProcess.h"

#include "backends/jack/JackTransport.h"
#include "backends/posix/SystemClock.h"

#include <jack/midiport.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace tessiro {

namespace {

// Bytes of a MIDI 1.0 channel message with this status; 0 for anything else.
std::size_t channelMessageLength(std::uint8_t status) {
    if (status < 0x80 || status > 0xEF) return 0;
    std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

} // namespace

void JackProcess::attach(jack_client_t* client, jack_port_t* left, jack_port_t* right) {
    client_ = client;
    master_[0] = left;
    master_[1] = right;
    frameTimeKnown_ = false;
}

void JackProcess::detach() {
    callback_.store(nullptr);
    midiPorts_.publish(nullptr);
    publishInputs(nullptr);
    client_ = nullptr;
    master_[0] = master_[1] = nullptr;
}

void JackProcess::startRendering(RenderCallback& callback) {
    startCount_.fetch_add(1);
    callback_.store(&callback);
}

bool JackProcess::stopRendering(double timeoutSeconds) {
    callback_.store(nullptr);
    return waitForCallbackToLeave(timeoutSeconds);
}

bool JackProcess::waitForCallbackToLeave(double timeoutSeconds) {
    // A cycle lasts milliseconds; once the callback is cleared only the current one can be in it.
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(timeoutSeconds));
    while (inCallback_.load()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void JackProcess::setRenderObserver(RenderObserver* observer) {
    observer_.store(observer);
    // As in stopRendering(): only the cycle in the callback now may still hold the old one. A
    // callback stuck in its cycle keeps it (the client is abandoned then), but never the window.
    waitForCallbackToLeave(2.0);
}

void JackProcess::publishMidiPorts(std::unique_ptr<const JackMidiPorts> ports) {
    midiPorts_.publish(std::move(ports));
}

namespace {

template <class T> bool waitForRetired(RealtimeSnapshot<T>& snapshot) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        snapshot.collect();
        if (!snapshot.hasRetired()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

bool JackProcess::waitForRetiredMidiPorts() {
    return waitForRetired(midiPorts_);
}

void JackProcess::publishInputs(std::unique_ptr<const JackInputs> inputs) {
    const bool any = inputs && !inputs->inputs.empty();
    inputs_.publish(std::move(inputs));
    hasInputs_.store(any, std::memory_order_release);
}

bool JackProcess::waitForRetiredInputs() {
    return waitForRetired(inputs_);
}

// Render thread: never blocks or allocates. The EXT IN input callback of each capture.
void JackProcess::deliverInputs(jack_nframes_t frames) noexcept {
    const JackInputs* set = inputs_.acquire();
    if (set) {
        for (const auto& input : set->inputs) {
            auto* left = static_cast<const float*>(jack_port_get_buffer(input.left, frames));
            auto* right = static_cast<const float*>(jack_port_get_buffer(input.right, frames));
            input.receiver->captured(left, right, frames);
        }
    }
    inputs_.release();
}

int JackProcess::processCallback(jack_nframes_t frames, void* self) {
    // jack_client_close() cancels this thread. Held off for the cycle, the cancellation lands in
    // JACK's own wait instead of in a callback (where it would unwind through noexcept code and
    // leave the hand-over flags set).
    int previous = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    int result = static_cast<JackProcess*>(self)->process(frames);
    pthread_setcancelstate(previous, nullptr);
    return result;
}

// Render thread: never blocks or allocates.
int JackProcess::process(jack_nframes_t frames) noexcept {
    std::int64_t frameTime = advanceFrameTime();

    const JackMidiPorts* ports = midiPorts_.acquire();
    std::size_t midiCount = ports ? gatherMidi(*ports, frames) : 0;
    prepareMidiOutputs(ports, frames);
    if (hasInputs_.load(std::memory_order_acquire)) deliverInputs(frames);

    auto* left = static_cast<float*>(jack_port_get_buffer(master_[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(master_[1], frames));

    inCallback_.store(true);
    RenderCallback* callback = callback_.load();
    std::uint64_t starts = startCount_.load();
    if (callback) {
        if (starts != seenStartCount_) {
            seenStartCount_ = starts;
            startFrameTime_ = frameTime;
        }
        // The first frame's host time: now, less what this cycle has already used. The same
        // reading starts the render's timing.
        const std::uint64_t now = SystemClock().hostTicks();
        const double rate = double(sampleRate_.load(std::memory_order_relaxed));
        const jack_nframes_t late = jack_frames_since_cycle_start(client_);
        const std::uint64_t lateTicks = rate > 0 ? std::uint64_t(double(late) / rate * 1e9) : 0;
        AudioCycle cycle;
        cycle.frames = frames;
        cycle.sampleRate = rate > 0 ? rate : 48000;
        cycle.sampleTime = frameTime - startFrameTime_;
        cycle.hostTime = now > lateTicks ? now - lateTicks : now;
        cycle.startTicks = now;
        cycle.output[0] = left;
        cycle.output[1] = right;
        cycle.midi = events_.data();
        cycle.midiCount = midiCount;
        cycle.midiOut = this;
        const JackTransportQuery transport(client_);
        cycle.transport = &transport;
        RenderObserver* observer = observer_.load();
        if (observer) observer->willRender(cycle);
        callback->render(cycle);
        if (observer) observer->didRender(cycle);
        if (midiCount > 0) noticeRenderedMidi();
    } else {
        std::memset(left, 0, sizeof(float) * frames);
        std::memset(right, 0, sizeof(float) * frames);
        // Nothing routes it here, but a stopped host still shows and traces what comes in.
        for (std::size_t i = 0; i < midiCount; ++i)
            stoppedMidi_.try_enqueue(events_[i]);
    }
    inCallback_.store(false);

    outCount_ = 0;
    midiPorts_.release();
    return 0;
}

// Render thread: never blocks or allocates (the queue's room is fixed).
void JackProcess::noticeRenderedMidi() noexcept {
    if (!renderedMidiNotices_.load(std::memory_order_relaxed)) return;
    if (renderedNoticePending_.exchange(true)) return;
    MidiInputEvent notice;
    notice.sourceTag = renderedNoticeTag;
    if (!stoppedMidi_.try_enqueue(notice)) renderedNoticePending_.store(false);
}

// Render thread: never blocks or allocates.
std::int64_t JackProcess::advanceFrameTime() noexcept {
    jack_nframes_t raw = jack_last_frame_time(client_);
    if (!frameTimeKnown_) {
        frameTimeKnown_ = true;
        frameTime_ = raw;
    } else {
        frameTime_ += jack_nframes_t(raw - lastFrameTime_); // unsigned difference survives the wrap
    }
    lastFrameTime_ = raw;
    return frameTime_;
}

// Render thread: never blocks or allocates.
std::size_t JackProcess::gatherMidi(const JackMidiPorts& ports, jack_nframes_t frames) noexcept {
    std::size_t count = 0;
    for (const auto& input : ports.inputs) {
        void* buffer = jack_port_get_buffer(input.port, frames);
        std::uint32_t n = jack_midi_get_event_count(buffer);
        for (std::uint32_t i = 0; i < n && count < events_.size(); ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
            std::size_t length = channelMessageLength(event.buffer[0]);
            if (length == 0 || event.size < length) continue; // system, sysex or cut short
            MidiInputEvent& out = events_[count++];
            out.frame = event.time;
            out.sourceTag = input.tag;
            out.status = event.buffer[0];
            out.data1 = event.buffer[1] & 0x7F;
            out.data2 = length == 3 ? event.buffer[2] & 0x7F : 0;
        }
    }
    // Each port's events come in frame order; a stable insertion sort merges the ports cheaply.
    for (std::size_t i = 1; i < count; ++i) {
        MidiInputEvent event = events_[i];
        std::size_t j = i;
        for (; j > 0 && events_[j - 1].frame > event.frame; --j)
            events_[j] = events_[j - 1];
        events_[j] = event;
    }
    return count;
}

// Render thread: never blocks or allocates.
void JackProcess::prepareMidiOutputs(const JackMidiPorts* ports, jack_nframes_t frames) noexcept {
    cycleFrames_ = frames;
    outCount_ = ports ? std::min(ports->outputs.size(), maxMidiOutputs) : 0;
    for (std::size_t i = 0; i < outCount_; ++i) {
        void* buffer = jack_port_get_buffer(ports->outputs[i], frames);
        jack_midi_clear_buffer(buffer);
        outBuffers_[i] = buffer;
        lastOutFrame_[i] = 0;
    }
}

// Render thread: never blocks or allocates.
void JackProcess::write(std::uint32_t destination, std::uint32_t frame, const std::uint8_t* bytes,
                        std::size_t length) noexcept {
    if (destination == 0 || destination > outCount_ || length == 0 || cycleFrames_ == 0) return;
    std::size_t index = destination - 1;
    // JACK wants each port's events in frame order and inside the cycle.
    jack_nframes_t at = std::min<jack_nframes_t>(frame, cycleFrames_ - 1);
    at = std::max(at, lastOutFrame_[index]);
    if (jack_midi_event_write(outBuffers_[index], at, bytes, length) == 0)
        lastOutFrame_[index] = at;
}

} // namespace tessiro
