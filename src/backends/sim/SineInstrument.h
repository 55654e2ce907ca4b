#pragma once

#include "backends/sim/SimInstrument.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace tessiro {

// A polyphonic sine voice: note-on starts a voice of amplitude level × velocity / 127 at the
// note's equal-tempered pitch (A4 = 440 Hz) moved by `tuning` cents; note-off (or note-on with
// velocity 0) ends it at once; controllers 120 and 123 end all voices. Its state is
// {"level": real, "tuning": real}. MIDI given before render() plays at its frame; an event at
// or beyond the frames of that call waits for the next one, its frame reduced by the frames
// rendered (how the engine renders a long cycle in pieces).
class SineInstrument final : public SimInstrument {
public:
    explicit SineInstrument(double sampleRate = 48000) : sampleRate_(sampleRate) {}

    static constexpr int voiceCount = 16;
    static constexpr double defaultLevel = 0.5;

    double level() const { return level_.load(); }
    double tuning() const { return tuning_.load(); }
    void setLevel(double level) { level_.store(level); }
    void setTuning(double cents) { tuning_.store(cents); }
    bool setOutputFormat(double sampleRate, int channels) override;
    // Frequency the instrument plays for a note at the current tuning.
    double frequency(int note) const;
    int activeVoices() const { return activeVoices_.load(); }

protected:
    std::optional<PlistDictionary> state() override;
    void restoreState(const PlistDictionary& state) override;
    void handleMidi(std::uint32_t frame, const std::uint8_t* bytes,
                    std::size_t length) noexcept override;
    void renderSound(std::uint32_t frames, float* left, float* right) noexcept override;

private:
    struct Voice {
        bool active = false;
        int note = 0;
        double amplitude = 0;
        double phase = 0; // 0-1
        std::uint64_t started = 0;
    };
    struct PendingEvent {
        std::uint32_t frame = 0;
        std::uint8_t status = 0, data1 = 0, data2 = 0;
    };
    void play(const PendingEvent& event) noexcept;
    void renderVoices(float* left, float* right, std::uint32_t frames) noexcept;

    std::atomic<double> sampleRate_;
    std::atomic<double> level_{defaultLevel};
    std::atomic<double> tuning_{0};
    std::array<Voice, voiceCount> voices_{};
    std::uint64_t noteCounter_ = 0;
    std::array<PendingEvent, 256> pending_{};
    std::size_t pendingCount_ = 0;
    std::atomic<int> activeVoices_{0};
};

} // namespace tessiro
