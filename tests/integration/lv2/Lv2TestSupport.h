#pragma once

#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2PluginHost.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessiro::test {

inline constexpr double testRate = 48000;
inline constexpr const char* testSynthUri = "urn:tessiro:test-synth";
// Plays the WAV file of its "Sample" file parameter, at its own pitch on middle C.
inline constexpr const char* samplerUri = "urn:tessiro:test-sampler";
inline constexpr const char* samplerFileUri = "urn:tessiro:test-sampler#sample";
inline constexpr const char* ePianoUri = "http://drobilla.net/plugins/mda/EPiano";
inline constexpr const char* workerProbeUri = "urn:tessiro:fixture:worker-probe";
inline constexpr const char* eventProbeUri = "urn:tessiro:fixture:event-probe";
// Crashes in run() on crashNote, hangs there on hangNote.
inline constexpr const char* crasherUri = "urn:tessiro:test-crasher";
inline constexpr int crashNote = 61;
inline constexpr int hangNote = 62;
// Each audio output a constant of its own, a power of two over 64 (lv2:index k + 1 holds
// 2^k / 64): the main group is its last two outputs, or none and six outputs to mix down.
inline constexpr const char* mainGroupUri = "urn:tessiro:test-main-group";
inline constexpr const char* multiOutUri = "urn:tessiro:test-multi-out";
inline constexpr const char* brokenLibraryUri = "urn:tessiro:fixture:broken-library";
// Loads only in its own process.
inline constexpr const char* lonerUri = "urn:tessiro:test-loner";

// LV2_PATH (which the test command sets to our bundles and the system's) plus the fixtures.
std::string testLv2Path();

// The one host of the test program: scanning the bundles takes a while.
Lv2PluginHost& sharedHost();

struct Created {
    std::unique_ptr<PluginInstance> instance;
    std::optional<std::string> error;
    int completions = 0;
};
// Instantiates (in process unless asked otherwise) and waits for the completion (at most ten
// seconds).
Created instantiate(PluginHost& host, const std::string& uri, double rate = testRate,
                    bool outOfProcess = false);
// The same, for tests that need a working instance; fails the test otherwise.
std::unique_ptr<Lv2Instance> createInstance(const std::string& uri, double rate = testRate);

// Renders `seconds` in cycles of `cycle` frames; returns the left channel (and the right
// into `right` when given).
std::vector<float> renderSeconds(PluginInstance& instance, double seconds,
                                 std::uint32_t cycle = 256, std::vector<float>* right = nullptr);

void noteOn(PluginInstance& instance, int note, int velocity = 100, std::uint32_t frame = 0);
void noteOff(PluginInstance& instance, int note, std::uint32_t frame = 0);

// Renders cycles of 256 frames and lets the editor take the plug-in's messages (its worker
// answers in between) until `done`, for at most 5 s; false when it never was.
bool renderUntil(PluginInstance& instance, const std::function<bool()>& done);
// As a window opens: the editor asks the plug-in for its files and takes the answer.
void openEditor(Lv2Instance& instance);
// Whether middle C sounds (a sampler that has its file).
bool soundsMiddleC(PluginInstance& instance);
// The pitch of a note held for 0.3 s.
double pitchOf(PluginInstance& instance, int note);

// A mono 16-bit WAV file of a sine at `frequency`.
void writeSineWav(const std::string& path, double frequency, double seconds, int rate = 48000);

double rms(const std::vector<float>& samples, std::size_t from, std::size_t to);
// The fundamental of a periodic signal (YIN); 0 when none is found.
double fundamentalFrequency(const std::vector<float>& samples, std::size_t from, std::size_t length,
                            double rate);
double noteFrequency(int note);

} // namespace tessiro::test
