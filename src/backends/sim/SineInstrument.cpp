/*
 * A small polyphonic sine synthesizer whose output follows the MIDI it receives to the exact
 * frame. handleMidi() only queues events in frame order; renderSound() then splits the block at
 * those frames, lets play() change the voices and has renderVoices() fill each piece. Level and
 * tuning are atomics that a state restore can change between or during blocks.
 */
#include "backends/sim/SineInstrument.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessiro {

namespace {

std::optional<double> number(const PlistDictionary& state, const char* key) {
    auto it = state.find(key);
    if (it == state.end()) return std::nullopt;
    // Accepts an integer as well, so a level stored as 1 instead of 1.0 is still restored.
    if (auto* d = it->second.get<double>()) return *d;
    if (auto* i = it->second.get<std::int64_t>()) return double(*i);
    return std::nullopt;
}

} // namespace

bool SineInstrument::setOutputFormat(double sampleRate, int channels) {
    // A refused format must leave the rate used for rendering unchanged.
    if (!SimInstrument::setOutputFormat(sampleRate, channels)) return false;
    sampleRate_.store(sampleRate);
    return true;
}

double SineInstrument::frequency(int note) const {
    // Tuning is in hundredths of a semitone: note 69 gives 440 Hz at tuning 0 and 880 Hz at 1200.
    return 440.0 * std::pow(2.0, (note - 69 + tuning_.load() / 100.0) / 12.0);
}

std::optional<PlistDictionary> SineInstrument::state() {
    return PlistDictionary{{"level", level_.load()}, {"tuning", tuning_.load()}};
}

void SineInstrument::restoreState(const PlistDictionary& state) {
    // A missing or non-numeric entry keeps the current value.
    if (auto level = number(state, "level")) level_.store(*level);
    if (auto tuning = number(state, "tuning")) tuning_.store(*tuning);
}

void SineInstrument::handleMidi(std::uint32_t frame, const std::uint8_t* bytes,
                                std::size_t length) noexcept {
    // Once the queue is full, further events are not played, though receiveMidi() has already
    // logged them.
    if (length < 1 || pendingCount_ == pending_.size()) return;
    PendingEvent e{frame, bytes[0], length > 1 ? bytes[1] : std::uint8_t(0),
                   length > 2 ? bytes[2] : std::uint8_t(0)};
    // Keep frame order; equal frames keep arrival order.
    std::size_t at = pendingCount_;
    // With frames 0 and 64 queued, an event at 32 moves 64 up one place and lands between them.
    while (at > 0 && pending_[at - 1].frame > frame) {
        pending_[at] = pending_[at - 1];
        --at;
    }
    pending_[at] = e;
    ++pendingCount_;
}

void SineInstrument::play(const PendingEvent& e) noexcept {
    // Masks out the channel, so all sixteen channels play the same voices.
    int kind = e.status & 0xF0;
    bool noteOn = kind == 0x90 && e.data2 > 0;
    // In MIDI a note-on with velocity 0 means note-off.
    bool noteOff = kind == 0x80 || (kind == 0x90 && e.data2 == 0);
    if (noteOn) {
        Voice* target = nullptr;
        // A repeated note takes another voice, and its note-off ends all voices on that note. The
        // level is read at note-on, so later changes affect new notes only.
        for (auto& v : voices_)
            if (!v.active) {
                target = &v;
                break;
            }
        if (!target) // every voice busy: the oldest gives way
            target = &*std::min_element(
                voices_.begin(), voices_.end(),
                [](const Voice& a, const Voice& b) { return a.started < b.started; });
        *target = Voice{true, e.data1, level_.load() * e.data2 / 127.0, 0, ++noteCounter_};
    } else if (noteOff) {
        for (auto& v : voices_)
            if (v.active && v.note == e.data1) v.active = false;
    } else if (kind == 0xB0 && (e.data1 == 120 || e.data1 == 123)) {
        // Controllers 120 (all sound off) and 123 (all notes off) both silence the voices at once.
        for (auto& v : voices_)
            v.active = false;
    }
}

void SineInstrument::renderVoices(float* left, float* right, std::uint32_t frames) noexcept {
    std::fill(left, left + frames, 0.f);
    double rate = sampleRate_.load();
    for (auto& v : voices_) {
        if (!v.active) continue;
        // Cycles per sample. The tuning is read again for each piece, so sounding notes follow it.
        double step = frequency(v.note) / rate;
        for (std::uint32_t i = 0; i < frames; ++i) {
            left[i] += float(v.amplitude * std::sin(2 * std::numbers::pi * v.phase));
            v.phase += step;
            // Keeps the fraction, so the wave continues without a jump across cycles and pieces.
            if (v.phase >= 1) v.phase -= 1;
        }
    }
    std::copy(left, left + frames, right);
}

void SineInstrument::renderSound(std::uint32_t frames, float* left, float* right) noexcept {
    std::uint32_t done = 0;
    std::size_t next = 0;
    while (done < frames) {
        std::uint32_t until = frames;
        // In a 256-frame block with an event at 100, the first pass renders frames 0 to 99; the
        // second plays the event, then renders 100 to 255.
        while (next < pendingCount_ && pending_[next].frame <= done)
            play(pending_[next++]);
        if (next < pendingCount_ && pending_[next].frame < frames) until = pending_[next].frame;
        renderVoices(left + done, right + done, until - done);
        done = until;
    }
    // Events for later pieces stay, moved to the next call's frames.
    std::size_t kept = 0;
    for (std::size_t i = next; i < pendingCount_; ++i) {
        pending_[kept] = pending_[i];
        // Cannot wrap, because the queue is sorted and what remains lies at or past the block's
        // end: frame 600 after a 512-frame block becomes 88.
        pending_[kept].frame -= frames;
        ++kept;
    }
    pendingCount_ = kept;
    int active = 0;
    for (const auto& v : voices_)
        active += v.active;
    activeVoices_.store(active);
}

} // namespace tessiro
