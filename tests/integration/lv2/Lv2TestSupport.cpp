/*
 * Creates plug-in instances, plays and renders them, and measures what they produce. Instances for
 * most tests come from one shared host through createInstance, which turns the host's completion
 * callback into a plain return value. Notes are sent first and then rendered in cycles into
 * vectors, which rms and fundamentalFrequency evaluate. Durations are converted to frames with
 * testRate, so an instance created at another rate would not be rendered for the time asked.
 */
#include "integration/lv2/Lv2TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace tessiro::test {

// An empty LV2_PATH counts as unset and gives way to /usr/lib/lv2. The fixture directory is
// appended in either case, after a colon.
std::string testLv2Path() {
    const char* environment = std::getenv("LV2_PATH");
    std::string path = environment && *environment ? environment : "/usr/lib/lv2";
    return path + ":" + TESSIRO_TEST_LV2_DIR;
}

Lv2PluginHost& sharedHost() {
    // Constructed on the first call and kept until the program ends, so later callers reuse the
    // same host.
    static Lv2PluginHost host(testLv2Path(), TESSIRO_BRIDGE_PATH);
    return host;
}

Created instantiate(PluginHost& host, const std::string& uri, double rate, bool outOfProcess) {
    PluginComponent component;
    component.uri = uri;
    // Shared with the completion, which may in principle outlive a wait that timed out.
    struct Wait {
        std::mutex mutex;
        std::condition_variable arrived;
        Created created;
    };
    // The callback captures this pointer by value, so the mutex and the result stay alive for as
    // long as either side needs them.
    auto wait = std::make_shared<Wait>();
    host.instantiate(
        component, outOfProcess, rate,
        [wait](std::unique_ptr<PluginInstance> instance, std::optional<std::string> error) {
            std::lock_guard guard(wait->mutex);
            wait->created.instance = std::move(instance);
            wait->created.error = std::move(error);
            ++wait->created.completions;
            wait->arrived.notify_all();
        });
    // Locked only after the call above has returned: a completion that runs inside that call takes
    // the same mutex and would otherwise deadlock.
    std::unique_lock lock(wait->mutex);
    // The predicate also covers a completion that came before the wait began, whose notification
    // nobody received.
    bool done = wait->arrived.wait_for(lock, std::chrono::seconds(10),
                                       [&] { return wait->created.completions > 0; });
    EXPECT_TRUE(done) << uri << " never completed";
    // Moved out while the lock is still held. After a timeout the caller gets a null instance, no
    // error and zero completions.
    return std::move(wait->created);
}

// Asks `done` once per cycle, after the render and the editor's update, so a predicate may count
// cycles. The instance must have an editor, and the time limit is looked at only between cycles.
bool renderUntil(PluginInstance& instance, const std::function<bool()>& done) {
    // Generous: a worker reading a file on a loaded machine may take seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<float> left(256), right(256);
    while (std::chrono::steady_clock::now() < deadline) {
        instance.render(256, left.data(), right.data());
        instance.editor()->update();
        if (done()) return true;
    }
    return false;
}

void openEditor(Lv2Instance& instance) {
    int cycles = 0;
    // The predicate is false three times and true on the fourth, so exactly four cycles, 1024
    // frames, are rendered unless the time limit comes first.
    renderUntil(instance, [&] { return ++cycles == 4; });
}

bool soundsMiddleC(PluginInstance& instance) {
    noteOn(instance, 60);
    const std::vector<float> out = renderSeconds(instance, 0.02);
    // Sent after the render, so the measured 960 samples contain only the held note.
    noteOff(instance, 60);
    return rms(out, 0, out.size()) > 0.05;
}

double pitchOf(PluginInstance& instance, int note) {
    noteOn(instance, note);
    const std::vector<float> out = renderSeconds(instance, 0.3);
    noteOff(instance, note);
    // Gives the instance two more cycles after the note-off, before a caller plays the next note.
    renderSeconds(instance, 0.01);
    // Skips the first 50 ms. The analysis needs 2400 + 4800 + 1200 + 2 = 8402 samples, and 0.3 s
    // supplies 14400.
    return fundamentalFrequency(out, 2400, 4800, testRate);
}

void writeSineWav(const std::string& path, double frequency, double seconds, int rate) {
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    // Writes the lowest byte first, as WAV requires, whatever the machine's own byte order:
    // word(0x1234, 2) puts out 34 and then 12.
    auto word = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.put(char((value >> (8 * i)) & 0xFF));
    };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own eight-byte header: 4 for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, plus two bytes per frame.
    word(36 + frames * 2, 4);
    out.write("WAVEfmt ", 8);
    word(16, 4);
    word(1, 2); // PCM
    word(1, 2); // mono
    word(std::uint32_t(rate), 4);
    word(std::uint32_t(rate) * 2, 4);
    word(2, 2);
    word(16, 2);
    out.write("data", 4);
    word(frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double value = 0.8 * std::sin(2 * M_PI * frequency * i / rate);
        // Going through the 16-bit types keeps the two's complement pattern of negative samples:
        // -1 becomes 0xFFFF and is written as FF FF.
        word(std::uint32_t(std::uint16_t(std::int16_t(std::lround(value * 32767)))), 2);
    }
}

std::unique_ptr<Lv2Instance> createInstance(const std::string& uri, double rate) {
    Created created = instantiate(sharedHost(), uri, rate);
    EXPECT_TRUE(created.instance) << uri << ": " << created.error.value_or("no error text");
    // The cast is unchecked and relies on the shared host's in-process instances being Lv2Instance
    // objects. After a failure it passes on null, so callers still have to test the result.
    return std::unique_ptr<Lv2Instance>(static_cast<Lv2Instance*>(created.instance.release()));
}

std::vector<float> renderSeconds(PluginInstance& instance, double seconds, std::uint32_t cycle,
                                 std::vector<float>* right) {
    const auto total = static_cast<std::size_t>(seconds * testRate);
    // One spare cycle, because only whole cycles are rendered. For 0.1 s, 4800 frames, 19 cycles
    // of 256 write 4864 frames; the resize drops the last 64, although the instance has advanced
    // past them.
    std::vector<float> left(total + cycle);
    std::vector<float> other(total + cycle);
    for (std::size_t at = 0; at < total; at += cycle) {
        instance.render(cycle, left.data() + at, other.data() + at);
    }
    left.resize(total);
    other.resize(total);
    if (right) *right = std::move(other);
    return left;
}

void noteOn(PluginInstance& instance, int note, int velocity, std::uint32_t frame) {
    // Status 0x90 is a note-on for the first MIDI channel. By the MIDI standard a velocity of 0
    // would act as a note-off.
    const std::uint8_t bytes[] = {0x90, static_cast<std::uint8_t>(note),
                                  static_cast<std::uint8_t>(velocity)};
    instance.receiveMidi(frame, bytes, sizeof bytes);
}

void noteOff(PluginInstance& instance, int note, std::uint32_t frame) {
    const std::uint8_t bytes[] = {0x80, static_cast<std::uint8_t>(note), 0};
    instance.receiveMidi(frame, bytes, sizeof bytes);
}

// Covers `from` up to but not including `to`, which must not exceed the size. An empty range gives
// 0.
double rms(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

double fundamentalFrequency(const std::vector<float>& samples, std::size_t from, std::size_t length,
                            double rate) {
    // At 48000 the lags run from 24 to 1200 samples, which limits the search to about 2000 Hz down
    // to 40 Hz.
    const auto minLag = static_cast<std::size_t>(rate / 2000);
    const auto maxLag = static_cast<std::size_t>(rate / 40);
    // Each compared sample is read again up to maxLag + 1 further on, so a signal too short for
    // that gives 0.
    if (from + length + maxLag + 2 > samples.size()) return 0;
    // Cumulative-mean-normalised difference: dips near 0 at the period and its multiples;
    // the first dip below the threshold is the period, not one of its multiples.
    std::vector<double> d(maxLag + 2, 1.0);
    double running = 0;
    for (std::size_t lag = 1; lag < d.size(); ++lag) {
        double sum = 0;
        for (std::size_t i = from; i < from + length; ++i) {
            double delta = double(samples[i]) - samples[i + lag];
            sum += delta * delta;
        }
        running += sum;
        // Divides the difference by the average of all differences up to this lag. Silence keeps
        // the value at 1, so no dip is found and the result is 0.
        d[lag] = running > 0 ? sum * double(lag) / running : 1.0;
    }
    for (std::size_t lag = minLag; lag + 1 < d.size(); ++lag) {
        if (d[lag] >= 0.15) continue;
        while (lag + 1 < d.size() && d[lag + 1] < d[lag])
            ++lag;
        // Parabola through the minimum and its neighbours for a fractional period.
        double a = d[lag - 1], b = d[lag], c = d[lag + 1];
        double denominator = a - 2 * b + c;
        // Moves towards the lower neighbour: with a = 0.10, b = 0.02 and c = 0.06 the shift is 0.5
        // * 0.04 / 0.12, about 0.17. At lag 140 this gives about 342.4 Hz instead of 342.9 Hz.
        double shift = denominator != 0 ? 0.5 * (a - c) / denominator : 0;
        return rate / (double(lag) + shift);
    }
    return 0;
}

double noteFrequency(int note) {
    // Equal temperament around note 69 at 440 Hz; note 64 gives about 329.6 Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

} // namespace tessiro::test
