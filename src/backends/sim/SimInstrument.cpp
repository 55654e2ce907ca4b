/*
 * Records how the host drives a test instrument and leaves the sound to the subclass.
 * receiveMidi() logs a message before passing it to handleMidi(), and render() wraps renderSound()
 * in the counters that tests read. render() and setFullState() detect each other through two
 * atomic flags.
 */
#include "backends/sim/SimInstrument.h"

#include <algorithm>

namespace tessiro {

SimInstrument::~SimInstrument() {
    if (!registry_) return;
    std::lock_guard guard(registry_->mutex);
    std::erase(registry_->live, this);
}

void SimInstrument::enroll(std::shared_ptr<Registry> registry) {
    // Shared ownership keeps the mutex and the list alive for the destructor even when the plug-in
    // host goes first. The pointer must not be null.
    registry_ = std::move(registry);
    std::lock_guard guard(registry_->mutex);
    registry_->live.push_back(this);
}

bool SimInstrument::setOutputFormat(double sampleRate, int channels) {
    if (refusesFormat_) return false;
    formatRate_ = sampleRate;
    formatChannels_ = channels;
    return true;
}

void SimInstrument::setFullState(const PlistDictionary& state) {
    restoring_.store(true);
    // Each side raises its own flag before reading the other's, so of two overlapping calls at
    // least one notices. Both may, and then one overlap counts twice.
    if (rendering_.load()) overlaps_.fetch_add(1);
    restoreState(state);
    stateRestores_.fetch_add(1);
    restoring_.store(false);
}

void SimInstrument::receiveMidi(std::uint32_t frame, const std::uint8_t* bytes,
                                std::size_t length) noexcept {
    ReceivedMidi m;
    m.frame = frame;
    // The log keeps at most three bytes; handleMidi() still gets the full length.
    m.length = std::min(length, m.bytes.size());
    std::copy(bytes, bytes + m.length, m.bytes.begin());
    received_.append(m);
    handleMidi(frame, bytes, length);
}

void SimInstrument::render(std::uint32_t frames, float* left, float* right) noexcept {
    rendering_.store(true);
    if (restoring_.load()) overlaps_.fetch_add(1);
    std::uint32_t maximum = maximumFrames_.load();
    if (maximum != 0 && frames > maximum) oversizedRenders_.fetch_add(1);
    if (const TransportSource* transport = transport_.load()) {
        MusicalContext context = transport->musicalContext();
        lastTempo_.store(context.tempo);
        lastBeat_.store(context.beat);
    }
    renderSound(frames, left, right);
    // Comes after renderSound(), which would otherwise overwrite the invalid sample.
    if (putsOutInvalid_.load() && frames > 0) left[0] = right[0] = invalidSample_.load();
    renderCalls_.fetch_add(1);
    renderedFrames_.fetch_add(frames);
    rendering_.store(false);
}

PluginInstance::RenderedBlock SimInstrument::renderInPlace(std::uint32_t frames, float* left,
                                                           float* right) noexcept {
    // Until setRendersInPlace() the own buffers are empty, so a block of one frame or more takes
    // this path.
    if (frames > ownLeft_.size()) {
        render(frames, left, right);
        return {left, right};
    }
    render(frames, ownLeft_.data(), ownRight_.data());
    return {ownLeft_.data(), ownRight_.data()};
}

void ConstantInstrument::renderSound(std::uint32_t frames, float* left, float* right) noexcept {
    float v = value_.load();
    std::fill(left, left + frames, v);
    std::fill(right, right + frames, v);
}

} // namespace tessiro
