/*
 * Checks the simulated audio system that other tests rely on: when cycles run, which times they
 * carry, how scripted failures come back and how notifications reach their handlers. A cycle is
 * run by hand with runCycle() and reaches the callback only between start() and stop(). The
 * callback keeps what it was given, and the output buffers can be read afterwards.
 */
#include "backends/sim/SimAudioSystem.h"
#include "backends/sim/SimClock.h"

#include <gtest/gtest.h>

using namespace tessiro;

namespace {

// Records what each cycle brought and writes a ramp, so the output shows it was called.
struct RecordingCallback : RenderCallback {
    std::vector<AudioCycle> cycles;
    std::vector<MidiInputEvent> midi;
    void render(AudioCycle& cycle) noexcept override {
        cycles.push_back(cycle);
        // The stored cycle holds only a pointer to its events, so the events themselves are copied
        // here. The ramp below goes to channel 0 alone, which is why the right output stays at
        // zero.
        midi.insert(midi.end(), cycle.midi, cycle.midi + cycle.midiCount);
        for (std::uint32_t i = 0; i < cycle.frames; ++i)
            cycle.output[0][i] = float(i);
    }
};

// The rate is optional so that a device without a known nominal rate can be made too.
SimAudioDevice device(std::uint32_t id, std::optional<double> rate = 48000) {
    SimAudioDevice d;
    d.description = {id, "uid-" + std::to_string(id), "Device " + std::to_string(id), 2, 0};
    d.nominalSampleRate = rate;
    return d;
}

} // namespace

TEST(SimAudioSystem, runsCyclesOnlyWhileStartedWithAdvancingTimesAndTheBoundRate) {
    SimClock clock(5);
    SimAudioSystem audio(&clock);
    audio.addDevice(device(1, 44100));
    RecordingCallback callback;
    EXPECT_FALSE(audio.runCycle(64));

    ASSERT_EQ(audio.bindOutput(1), 0);
    std::string error;
    ASSERT_TRUE(audio.start(callback, error));
    EXPECT_TRUE(audio.runCycle(64, {{3, 1, 0x90, 60, 100}}));
    clock.advance(0.5);
    audio.skipFrames(10);
    EXPECT_TRUE(audio.runCycle(128));
    audio.stop();
    EXPECT_FALSE(audio.runCycle(64));

    ASSERT_EQ(callback.cycles.size(), 2u);
    EXPECT_EQ(callback.cycles[0].sampleTime, 0);
    // The first cycle covers 64 frames and 10 are skipped, so the second starts at 64 + 10 = 74.
    EXPECT_EQ(callback.cycles[1].sampleTime, 74);
    // Host time is the clock in nanoseconds: 5 seconds give 5,000,000,000, and half a second more
    // gives 5,500,000,000.
    EXPECT_EQ(callback.cycles[0].hostTime, 5'000'000'000u);
    EXPECT_EQ(callback.cycles[1].hostTime, 5'500'000'000u);
    EXPECT_EQ(callback.cycles[1].sampleRate, 44100);
    ASSERT_EQ(callback.midi.size(), 1u);
    EXPECT_EQ(callback.midi[0].frame, 3u);
    EXPECT_EQ(callback.midi[0].sourceTag, 1);
    // The output holds the latest cycle only, 128 frames and not 64 + 128, so its last ramp value
    // is 127.
    ASSERT_EQ(audio.outputLeft().size(), 128u);
    EXPECT_EQ(audio.outputLeft()[127], 127.f);
    EXPECT_EQ(audio.outputRight()[127], 0.f);
    EXPECT_EQ(audio.startCalls, 1);
    EXPECT_EQ(audio.stopCalls, 1);
}

TEST(SimAudioSystem, answersWithTheScriptedRefusals) {
    SimAudioSystem audio;
    audio.addDevice(device(1));
    audio.device(1)->bufferSetStatus = -10851;
    audio.device(1)->bufferFrameSize = 256;

    // A refused request leaves the size at 256 but is still logged in bufferSets with the 64
    // frames asked for.
    EXPECT_EQ(audio.setBufferFrameSize(1, 64), -10851);
    EXPECT_EQ(audio.bufferFrameSize(1), 256u);
    ASSERT_EQ(audio.bufferSets.size(), 1u);
    EXPECT_EQ(audio.bufferSets[0].frames, 64u);
    EXPECT_EQ(audio.bufferFrameSizeRange(1), std::nullopt);
    EXPECT_EQ(audio.nominalSampleRate(7), std::nullopt);

    audio.bindStatus = -1;
    EXPECT_EQ(audio.bindOutput(1), -1);
    // A failed bind leaves the bound device at 0.
    EXPECT_EQ(audio.boundDevice, 0u);

    audio.startFailure = "The device is busy";
    RecordingCallback callback;
    std::string error;
    EXPECT_FALSE(audio.start(callback, error));
    EXPECT_EQ(error, "The device is busy");
    EXPECT_FALSE(audio.isStarted());

    audio.deviceListFails = true;
    // The list starts with an entry to show that a failing devices() leaves the caller's content
    // alone.
    std::vector<AudioDeviceDescription> list{{9, "kept", "Kept", 2, 0}};
    EXPECT_FALSE(audio.devices(list));
    EXPECT_EQ(list.size(), 1u);
}

TEST(SimAudioSystem, deliversNotificationsToTheInstalledHandlers) {
    SimAudioSystem audio;
    int changes = 0, overloads = 0;
    audio.triggerConfigurationChange(); // no handler yet: nothing happens
    audio.setConfigurationChangeHandler([&] { ++changes; });
    audio.setOverloadHandler([&] { ++overloads; });
    audio.triggerConfigurationChange();
    audio.triggerOverload();
    audio.triggerOverload();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(overloads, 2);
}
