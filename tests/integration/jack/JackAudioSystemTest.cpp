/*
 * Runs the JACK audio and MIDI back end against a dummy JACK server and checks what other JACK
 * clients get to see and hear of it. In a typical test a helper client registers hardware ports
 * and activates, the rig finds it by name, bindOutput() takes its id, and start() then sets a
 * render callback going. The test waits in the rig's loop until the callback's atomic counters,
 * the helper's recording or the change handlers show the expected result. Tests that resize, stop
 * or overload the server start a private one, and one test runs with no server at all.
 */
#include "integration/support/DummyJackServer.h"
#include "integration/support/JackTestClient.h"
#include "integration/support/JackTestRig.h"
#include "integration/support/TestJackServer.h"
#include "support/Loudest.h"
#include "util/Lang.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Left: a 1 kHz sine at half scale; right: the same at a quarter.
class SineCallback final : public RenderCallback {
public:
    // Computes each sample from its absolute position rather than from a phase kept between calls,
    // so a cycle that is lost or repeated on the way shows up as a jump in the recording.
    void render(AudioCycle& cycle) noexcept override {
        for (std::uint32_t i = 0; i < cycle.frames; ++i) {
            // At 48 kHz one period is 48 frames: frame 12 gives t = 0.25 ms and sin(π/2) = 1, so
            // the left peak of 0.5 falls exactly on a sample.
            double t = double(cycle.sampleTime + i) / cycle.sampleRate;
            float value = 0.5f * float(std::sin(2 * M_PI * 1000 * t));
            cycle.output[0][i] = value;
            cycle.output[1][i] = value / 2;
        }
        // Counted after the output is written, so a new count means that a whole cycle has been
        // rendered. CountingObserver compares this count before and after the callback.
        cycles.fetch_add(1);
    }
    std::atomic<int> cycles{0};
};

// The part of a recording from the first clearly audible sample on, `frames` long.
std::vector<float> audibleStretch(const std::vector<float>& samples, std::size_t frames) {
    // The threshold skips leading silence. It is low enough for the quieter right channel too: one
    // frame past a zero crossing the sine is already at 0.25·sin(2π/48), about 0.033.
    auto first =
        std::find_if(samples.begin(), samples.end(), [](float s) { return std::fabs(s) > 0.01f; });
    // Too short a stretch, or no audible sample at all, gives an empty vector. Callers poll for
    // size() == frames, so they simply keep waiting until enough has been recorded.
    if (samples.end() - first < std::ptrdiff_t(frames)) return {};
    return std::vector<float>(first, first + std::ptrdiff_t(frames));
}

// Counts only steps from below zero to zero or above, which makes one per period: 9600 frames of 1
// kHz at 48 kHz hold 200 periods. Where the stretch begins within a period can shift the result by
// one. Fewer than two samples give 0.
int risingZeroCrossings(const std::vector<float>& samples) {
    int n = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        n += samples[i - 1] < 0 && samples[i] >= 0;
    return n;
}

// Counts neighbouring samples that differ by more than `limit`, in either direction. For the
// half-scale sine the steepest step is about 0.0654 and the limit used below about 0.0661, so an
// unbroken sine gives 0 and a break in phase usually adds one.
int jumpsAbove(const std::vector<float>& samples, float limit) {
    int jumps = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        jumps += std::fabs(samples[i] - samples[i - 1]) > limit;
    return jumps;
}

// A failed assertion in SetUp() keeps the test body from running, so the tests can count on a
// server and an open client.
class JackAudio : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(rig.openClient());
        // Error texts are compared word for word in English below, so the language must not depend
        // on the machine or on an earlier test.
        Lang::setPolishForTesting(false);
    }

    // Activates a device of one playback port and binds it as the output.
    void bindAsOutput(JackTestClient& device) {
        // The `true` marks the port as a hardware one. Without it the client would have no device
        // channel, and the lookup below would find nothing to bind.
        device.addAudioInput("playback_1", true);
        // An assertion that fails in here leaves only this helper, not the test. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(device.activate());
        auto listed = rig.device(device.name());
        ASSERT_TRUE(listed);
        ASSERT_EQ(rig.audio.bindOutput(listed->id), 0);
    }

    // Declared before the rig, so the server is there when the rig is built and outlives it on the
    // way down.
    TestJackServer server;
    JackTestRig rig;
};

} // namespace

// Covers two clients with different port sets: one with a pretty name, two outputs and an input,
// and one without a pretty name, which must fall back to its client name. Ids must be nonzero,
// distinct and unchanged by starting.
TEST_F(JackAudio, listsHelperDevicesWithPrettyNamesChannelCountsAndStableIds) {
    JackTestClient first(JackTestClient::uniqueName("devA"));
    first.addAudioInput("playback_1", true);
    first.addAudioInput("playback_2", true);
    first.addAudioOutput("capture_1", true);
    ASSERT_TRUE(first.activate());
    ASSERT_TRUE(first.setPrettyName("Studio Interface"));
    JackTestClient second(JackTestClient::uniqueName("devB"));
    second.addAudioInput("out", true);
    second.addAudioInput("not_hardware"); // a plain port does not make a device channel
    ASSERT_TRUE(second.activate());

    std::vector<AudioDeviceDescription> list;
    ASSERT_TRUE(rig.audio.devices(list));
    auto a = rig.device(first.name());
    auto b = rig.device(second.name());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name, "Studio Interface");
    EXPECT_EQ(a->outputChannels, 2);
    EXPECT_EQ(a->inputChannels, 1);
    EXPECT_EQ(b->name, second.name());
    EXPECT_EQ(b->outputChannels, 1);
    EXPECT_EQ(b->inputChannels, 0);
    EXPECT_NE(a->id, 0u);
    EXPECT_NE(b->id, 0u);
    EXPECT_NE(a->id, b->id);

    // Starting makes Tessiro's own ports exist; they are never a device.
    SineCallback sine;
    std::string error;
    ASSERT_EQ(rig.audio.bindOutput(b->id), 0);
    ASSERT_TRUE(rig.audio.start(sine, error)) << error;
    std::vector<AudioDeviceDescription> again;
    ASSERT_TRUE(rig.audio.devices(again));
    for (const auto& d : again)
        EXPECT_NE(d.uid, rig.backend.clientName());
    EXPECT_EQ(rig.device(first.name())->id, a->id);
    EXPECT_EQ(rig.device(second.name())->id, b->id);
    rig.audio.stop();

    // The dummy server's own client, "system", serves as the default in both directions, although
    // two helper devices with hardware ports are present as well.
    auto system = rig.device("system");
    ASSERT_TRUE(system);
    EXPECT_EQ(rig.audio.defaultOutputDevice(), system->id);
    EXPECT_EQ(rig.audio.defaultInputDevice(), system->id);
    EXPECT_EQ(rig.audio.nominalSampleRate(a->id), 48000.0);
    EXPECT_FALSE(rig.audio.bufferFrameSizeRange(a->id));
}

TEST_F(JackAudio, aRenderedSineReachesTheBoundDeviceUntilStopped) {
    JackTestClient device(JackTestClient::uniqueName("speakers"));
    device.addAudioInput("playback_1", true);
    device.addAudioInput("playback_2", true);
    ASSERT_TRUE(device.activate());
    auto listed = rig.device(device.name());
    ASSERT_TRUE(listed);

    SineCallback sine;
    std::string error;
    ASSERT_EQ(rig.audio.bindOutput(listed->id), 0);
    ASSERT_TRUE(rig.audio.start(sine, error)) << error;
    // No cycle lost or repeated: a 1 kHz sine at 48 kHz moves at most 0.5·2π/48 per frame. A busy
    // machine may still drop one on its way to the device (an xrun): then listen again.
    const float smooth = 0.5f * 2 * float(M_PI) / 48 * 1.01f;
    std::vector<float> left, right;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Read before the recording restarts, so that an xrun at any moment of this attempt makes
        // the counts differ afterwards.
        int xruns = device.xruns();
        device.restartRecording();
        // Both channels need 0.2 s of sound before either is judged. The sine is already running,
        // so the stretch may begin anywhere in a period; the checks below depend on peaks, steps
        // and crossings, not on the starting phase.
        ASSERT_TRUE(rig.loop.waitUntil([&] {
            return audibleStretch(device.recorded(0), 9600).size() == 9600 &&
                   audibleStretch(device.recorded(1), 9600).size() == 9600;
        }));
        left = audibleStretch(device.recorded(0), 9600);
        right = audibleStretch(device.recorded(1), 9600);
        // Only a recording with neither an xrun nor a jump ends the attempts early. After the
        // third, the last recording is judged as it is.
        if (device.xruns() == xruns && jumpsAbove(left, smooth) == 0) break;
    }
    EXPECT_NEAR(loudest(left), 0.5f, 0.01f);
    EXPECT_NEAR(loudest(right), 0.25f, 0.01f);
    EXPECT_NEAR(risingZeroCrossings(left), 200, 1); // 0.2 s of 1 kHz
    // Under heavy load the dummy server (not real time) may still let the device read one cycle
    // early; a renderer that loses or repeats cycles jumps at almost every cycle boundary.
    EXPECT_LE(jumpsAbove(left, smooth), 2);

    rig.audio.stop();
    EXPECT_TRUE(device.connections("playback_1").empty());
    // Taken once stop() has returned: from here on not a single further cycle may be rendered.
    int cycles = sine.cycles.load();
    // Starts the recording afresh, so the 2048 frames (about 43 ms, several cycles) date from
    // after the stop and can be required to be exactly zero.
    device.restartRecording();
    ASSERT_TRUE(rig.loop.waitUntil([&] { return device.recordedFrames() >= 2048; }));
    EXPECT_EQ(sine.cycles.load(), cycles);
    EXPECT_EQ(loudest(device.recorded(0)), 0.0f);
}

// Counts the cycles it is told of, and whether each had the render callback run inside it.
class CountingObserver final : public RenderObserver {
public:
    // Keeps a reference, so the callback has to outlive the observer; the test declares the sine
    // first for that reason.
    explicit CountingObserver(const SineCallback& sine) : sine_(sine) {}
    void willRender(const AudioCycle&) noexcept override {
        // A plain int is enough for before_: it is written and read only by the two calls around
        // one cycle, and the test itself looks at the atomics alone.
        before_ = sine_.cycles.load();
        will.fetch_add(1);
    }
    void didRender(const AudioCycle&) noexcept override {
        // Exactly one more than before means that the callback ran once between the two calls. A
        // count that is unchanged, or higher by two, marks the cycle as unbracketed.
        if (sine_.cycles.load() != before_ + 1) unbracketed.fetch_add(1);
        // Counted last, so a test that sees this cycle in `did` also sees its verdict in
        // `unbracketed`.
        did.fetch_add(1);
    }
    std::atomic<int> will{0}, did{0}, unbracketed{0};

private:
    const SineCallback& sine_;
    int before_ = 0;
};

// Sets and removes the observer while audio is running, since the handover between the test's
// thread and the rendering is what can go wrong.
TEST_F(JackAudio, aRenderObserverIsToldAroundEveryRenderedCycleUntilRemoved) {
    JackTestClient device(JackTestClient::uniqueName("speakers"));
    ASSERT_NO_FATAL_FAILURE(bindAsOutput(device));

    SineCallback sine;
    CountingObserver observer(sine);
    std::string error;
    ASSERT_TRUE(rig.audio.start(sine, error)) << error;
    ASSERT_TRUE(rig.audio.setRenderObserver(&observer));
    EXPECT_TRUE(rig.loop.waitUntil([&] { return observer.did.load() > 20; }));
    // Removed while cycles run: once the call returns, the observer is left alone.
    ASSERT_TRUE(rig.audio.setRenderObserver(nullptr));
    // Equal counts show that the removal did not fall between the two calls of one cycle. The
    // later comparison, at least ten cycles on, shows that no call came after it.
    int will = observer.will.load(), did = observer.did.load();
    EXPECT_EQ(will, did);
    int cycles = sine.cycles.load();
    EXPECT_TRUE(rig.loop.waitUntil([&] { return sine.cycles.load() > cycles + 10; }));
    EXPECT_EQ(observer.will.load(), will);
    EXPECT_EQ(observer.did.load(), did);
    EXPECT_EQ(observer.unbracketed.load(), 0);
    rig.audio.stop();
}

// Keeps the sample rate of the cycle it rendered last.
class RateCallback final : public RenderCallback {
public:
    // Leaves the output buffers alone; the test looks only at the rate the cycle carries.
    void render(AudioCycle& cycle) noexcept override { rate.store(cycle.sampleRate); }
    std::atomic<double> rate{0};
};

TEST_F(JackAudio, cyclesCarryTheRateTheServerToldOfLast) {
    JackTestClient device(JackTestClient::uniqueName("speakers"));
    ASSERT_NO_FATAL_FAILURE(bindAsOutput(device));
    RateCallback callback;
    std::string error;
    ASSERT_TRUE(rig.audio.start(callback, error)) << error;
    const double serverRate = double(jack_get_sample_rate(rig.backend.currentClient()));
    EXPECT_TRUE(rig.loop.waitUntil([&] { return callback.rate.load() == serverRate; }));

    // The dummy server cannot change its rate: this stands in for JACK telling of a new one.
    int changes = 0;
    rig.audio.setConfigurationChangeHandler([&] { ++changes; });
    // Calls the backend's static callback directly with the backend as its argument, the way JACK
    // would. The new rate must reach the rendered cycles and also be reported as one configuration
    // change.
    JackBackend::onSampleRate(44100, &rig.backend);
    EXPECT_TRUE(rig.loop.waitUntil([&] { return callback.rate.load() == 44100.0; }));
    EXPECT_TRUE(rig.loop.waitUntil([&] { return changes == 1; }));
    JackBackend::onSampleRate(jack_nframes_t(serverRate), &rig.backend);
    EXPECT_TRUE(rig.loop.waitUntil([&] { return callback.rate.load() == serverRate; }));
    rig.audio.stop();
}

TEST_F(JackAudio, aMonoDeviceTakesBothMasterOutputs) {
    JackTestClient device(JackTestClient::uniqueName("mono"));
    ASSERT_NO_FATAL_FAILURE(bindAsOutput(device));

    SineCallback sine;
    std::string error;
    ASSERT_TRUE(rig.audio.start(sine, error)) << error;
    std::string own = rig.backend.clientName();
    // The vectors are compared element by element, so the order counts as well: out_1 first, then
    // out_2.
    const std::vector<std::string> both{own + ":out_1", own + ":out_2"};
    // Another client sees a new connection once the server has taken it into its graph.
    EXPECT_TRUE(rig.loop.waitUntil([&] { return device.connections("playback_1") == both; }));
    ASSERT_TRUE(rig.loop.waitUntil(
        [&] { return audibleStretch(device.recorded(0), 4800).size() == 4800; }));
    // JACK adds up what is connected to one input port. Both channels carry the same sine in
    // phase, so the peaks add to 0.5 + 0.25 = 0.75; with only one of them connected it would be
    // 0.5 or 0.25.
    EXPECT_NEAR(loudest(audibleStretch(device.recorded(0), 4800)), 0.75f, 0.01f);
    rig.audio.stop();
}

TEST_F(JackAudio, losingTheBoundDeviceIsAConfigurationChangeAndStartThenFailsReadably) {
    auto device = std::make_unique<JackTestClient>(JackTestClient::uniqueName("usb"));
    device->addAudioInput("playback_1", true);
    ASSERT_TRUE(device->activate());
    auto listed = rig.device(device->name());
    ASSERT_TRUE(listed);
    int changes = 0;
    rig.audio.setConfigurationChangeHandler([&] { ++changes; });
    ASSERT_EQ(rig.audio.bindOutput(listed->id), 0);
    SineCallback sine;
    std::string error;
    ASSERT_TRUE(rig.audio.start(sine, error)) << error;

    // Destroying the helper takes its client and ports off the server, as unplugging a sound card
    // would.
    device.reset();
    EXPECT_TRUE(rig.loop.waitUntil([&] { return changes > 0; }));
    rig.audio.stop();
    // The binding still refers to the lost device. Starting must fail with a readable reason
    // instead of running with nowhere to play.
    EXPECT_FALSE(rig.audio.start(sine, error));
    EXPECT_EQ(error, "the output device is not available");
    EXPECT_NE(rig.audio.bindOutput(12345), 0); // never listed
}

TEST_F(JackAudio, aMidiPortLeavingTheBoundDeviceIsNoConfigurationChangeButAnAudioPortIs) {
    // JACK's ALSA MIDI bridge gives the client of the sound card the MIDI ports too.
    auto device = std::make_unique<JackTestClient>(JackTestClient::uniqueName("card"));
    device->addAudioInput("playback_1", true);
    device->addAudioInput("playback_2", true);
    device->addMidiOutput("midi_capture_1");
    ASSERT_TRUE(device->activate());
    auto listed = rig.device(device->name());
    ASSERT_TRUE(listed);
    int changes = 0;
    rig.audio.setConfigurationChangeHandler([&] { ++changes; });
    ASSERT_EQ(rig.audio.bindOutput(listed->id), 0);
    SineCallback sine;
    std::string error;
    ASSERT_TRUE(rig.audio.start(sine, error)) << error;

    // The assertions return from the lambda only. A failed unregistering is still recorded as a
    // failure, but the test goes on after it.
    auto unregister = [&](const char* shortName) {
        jack_port_t* port =
            jack_port_by_name(device->handle(), device->portName(shortName).c_str());
        ASSERT_TRUE(port);
        ASSERT_EQ(jack_port_unregister(device->handle(), port), 0);
    };
    // The keyboard of the card is unplugged: nothing may come of it for the audio, which only
    // a while of watching can show.
    unregister("midi_capture_1");
    // Success here is the wait running its full second without a change, so this line costs that
    // second on each run.
    EXPECT_FALSE(rig.loop.waitUntil([&] { return changes > 0; }, 1.0));

    // playback_1 remains, so the device is still there with one channel less. Even that counts as
    // a change of configuration.
    unregister("playback_2");
    EXPECT_TRUE(rig.loop.waitUntil([&] { return changes > 0; }));
    rig.audio.stop();
}

// Stays inside its cycle until released, as a plug-in caught in a long computation would.
class StuckCallback final : public RenderCallback {
public:
    void render(AudioCycle&) noexcept override {
        // Set before the loop, so the test can tell that a cycle is really caught before it calls
        // stop().
        inside.store(true);
        while (stuck.load())
            std::this_thread::yield();
    }
    std::atomic<bool> stuck{true};
    std::atomic<bool> inside{false};
};

TEST_F(JackAudio, stoppingGivesUpOnACycleThatNeverEndsAndAudioStartsAgainLater) {
    auto device = std::make_unique<JackTestClient>(JackTestClient::uniqueName("stuck"));
    device->addAudioInput("playback_1", true);
    ASSERT_TRUE(device->activate());
    auto listed = rig.device(device->name());
    ASSERT_TRUE(listed);
    ASSERT_EQ(rig.audio.bindOutput(listed->id), 0);
    StuckCallback stuck;
    std::string error;
    ASSERT_TRUE(rig.audio.start(stuck, error)) << error;
    ASSERT_TRUE(rig.loop.waitUntil([&] { return stuck.inside.load(); }));

    // stop() runs on a thread of its own here, so that a stop that never returns fails the test
    // instead of hanging it.
    std::atomic<bool> returned{false};
    // Not atomic: the stopping thread writes it, and the test reads it only after join().
    std::string failure;
    std::thread stopping([&] {
        failure = rig.audio.stop();
        returned.store(true);
    });
    bool gaveUp = rig.loop.waitUntil([&] { return returned.load(); }, 10);
    // The cycle is released and the thread joined before anything is asserted. If stop() were
    // still waiting, join() would otherwise hang, and leaving the test with a joinable std::thread
    // would terminate the whole program.
    stuck.stuck.store(false);
    stopping.join();
    ASSERT_TRUE(gaveUp) << "stop() waited for the cycle without end";
    EXPECT_EQ(failure, "the audio server (JACK or PipeWire) does not answer");

    // Once the cycle is over, the next start gets a client again.
    ASSERT_TRUE(rig.openClient(10));
    listed = rig.device(device->name());
    ASSERT_TRUE(listed);
    ASSERT_EQ(rig.audio.bindOutput(listed->id), 0);
    SineCallback sine;
    ASSERT_TRUE(rig.audio.start(sine, error)) << error;
    EXPECT_TRUE(rig.loop.waitUntil([&] { return sine.cycles.load() > 2; }));
    EXPECT_EQ(rig.audio.stop(), "");
}

TEST(JackWithoutServer, listsNothingAndSaysWhyStartFails) {
    // The process id makes a name that no server should be using. The variable is set before the
    // rig exists, so the rig cannot reach a server that happens to run on the machine.
    ScopedEnv nowhere("JACK_DEFAULT_SERVER", "tessiro-nobody-" + std::to_string(getpid()));
    JackTestRig rig;
    // Starts with one element, so that a failed devices() which clears or fills the list would be
    // noticed.
    std::vector<AudioDeviceDescription> list{AudioDeviceDescription{}};
    EXPECT_FALSE(rig.audio.devices(list));
    EXPECT_EQ(list.size(), 1u); // left as it was
    EXPECT_EQ(rig.audio.defaultOutputDevice(), 0u);
    SineCallback sine;
    std::string error;
    Lang::setPolishForTesting(false);
    EXPECT_FALSE(rig.audio.start(sine, error));
    EXPECT_EQ(error, "the audio server (JACK or PipeWire) is not running");
    // The same failure is asked for again in the other language: the text has to follow the
    // setting at the time of the call. English is restored afterwards for the tests that follow in
    // this process.
    Lang::setPolishForTesting(true);
    EXPECT_FALSE(rig.audio.start(sine, error));
    EXPECT_EQ(error, "serwer dźwięku (JACK lub PipeWire) nie działa");
    Lang::setPolishForTesting(false);
    // Without a server the MIDI side reports failure by value too: nonzero codes from the calls,
    // an empty source list and handle 0.
    EXPECT_NE(rig.midi.createClient([] {}), 0);
    EXPECT_TRUE(rig.midi.sources().empty());
    EXPECT_NE(rig.midi.connectSource(0, 1), 0);
    EXPECT_EQ(rig.midi.destinationHandle(0), 0u);
}

// Tests that change or stop the server run on one of their own.
class JackPrivateServer : public ::testing::Test {
protected:
    // The rig is built as a member before this runs, while the server is not yet started; only
    // openClient() needs the server up.
    void SetUp() override {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(rig->openClient());
        Lang::setPolishForTesting(false);
    }

    DummyJackServer server;
    // The order of the members matters: the name comes from the server above, and the variable
    // must be set before the rig below is built.
    ScopedEnv env{"JACK_DEFAULT_SERVER", server.name()};
    std::unique_ptr<JackTestRig> rig = std::make_unique<JackTestRig>();
};

TEST_F(JackPrivateServer, setsAndReadsTheServersBufferSize) {
    auto system = rig->device("system");
    ASSERT_TRUE(system);
    int changes = 0;
    rig->audio.setConfigurationChangeHandler([&] { ++changes; });
    // 256 frames is the size this server starts with. Both sizes set below differ from the one
    // before, so each is a real change and is reported once.
    EXPECT_EQ(rig->audio.bufferFrameSize(system->id), 256u);

    EXPECT_EQ(rig->audio.setBufferFrameSize(system->id, 128), 0);
    EXPECT_EQ(rig->audio.bufferFrameSize(system->id), 128u);
    EXPECT_TRUE(rig->loop.waitUntil([&] { return changes == 1; }));

    EXPECT_EQ(rig->audio.setBufferFrameSize(system->id, 1024), 0);
    // Read back straight after the call, without a wait: the new size must be in force by the time
    // setBufferFrameSize() returns.
    EXPECT_EQ(rig->audio.bufferFrameSize(system->id), 1024u);
    EXPECT_TRUE(rig->loop.waitUntil([&] { return changes == 2; }));
    EXPECT_NE(rig->audio.setBufferFrameSize(999, 256), 0);
}

// Follows one rig across two runs of the server. The rig is not rebuilt and its handlers are not
// set again, so the backend itself has to drop the dead client and find the new server.
TEST_F(JackPrivateServer, survivesTheServerShuttingDownAndUsesTheNextOne) {
    auto system = rig->device("system");
    ASSERT_TRUE(system);
    int changes = 0;
    int midiChanges = 0;
    rig->audio.setConfigurationChangeHandler([&] { ++changes; });
    ASSERT_EQ(rig->midi.createClient([&] { ++midiChanges; }), 0);
    ASSERT_EQ(rig->audio.bindOutput(system->id), 0);
    SineCallback sine;
    std::string error;
    ASSERT_TRUE(rig->audio.start(sine, error)) << error;
    ASSERT_TRUE(rig->loop.waitUntil([&] { return sine.cycles.load() > 2; }));
    // The generation identifies the connection: nonzero while connected, 0 once the server is
    // gone, and a different number after reconnecting, which lets a caller tell the new connection
    // from the old.
    const std::uint64_t first = rig->audio.connectionGeneration();
    EXPECT_NE(first, 0u);

    server.stop();
    // Waits for both: the change has been reported and the backend has let go of its client.
    // Either alone could be seen a moment before the other.
    EXPECT_TRUE(rig->loop.waitUntil([&] { return changes > 0 && !rig->backend.currentClient(); }));
    EXPECT_EQ(rig->audio.connectionGeneration(), 0u);
    rig->audio.stop();
    std::vector<AudioDeviceDescription> list;
    EXPECT_FALSE(rig->audio.devices(list));
    EXPECT_FALSE(rig->audio.start(sine, error));
    EXPECT_EQ(error, "the audio server (JACK or PipeWire) is not running");

    ASSERT_TRUE(server.start());
    // Cleared so that only a report made after the restart can satisfy the wait below.
    midiChanges = 0;
    // No client is opened explicitly here. Asking for the devices is repeated until the backend
    // has reached the new server.
    EXPECT_TRUE(rig->loop.waitUntil([&] { return rig->audio.devices(list); }));
    // `system` was looked up on the first server. Its id must still hold, as the binding below
    // uses it without a new lookup.
    EXPECT_EQ(rig->device("system")->id, system->id);
    EXPECT_TRUE(rig->loop.waitUntil([&] { return midiChanges > 0; })); // a new MIDI setup
    ASSERT_EQ(rig->audio.bindOutput(system->id), 0);
    // The callback still holds its count from the first server, so progress is measured from here.
    int before = sine.cycles.load();
    ASSERT_TRUE(rig->audio.start(sine, error)) << error;
    EXPECT_TRUE(rig->loop.waitUntil([&] { return sine.cycles.load() > before + 2; }));
    EXPECT_NE(rig->audio.connectionGeneration(), 0u);
    EXPECT_NE(rig->audio.connectionGeneration(), first);
    rig->audio.stop();
}

TEST_F(JackPrivateServer, anOverloadCallsTheOverloadHandler) {
    std::atomic<int> overloads{0};
    rig->audio.setOverloadHandler([&] { overloads.fetch_add(1); });
    ASSERT_TRUE(rig->device("system"));
    JackTestClient slow(JackTestClient::uniqueName("slow"));
    // The delay of 20 ms spans almost four such cycles, so the server is bound to miss its
    // deadline.
    slow.setProcessDelay(0.02); // a 256-frame cycle lasts 5.3 ms
    ASSERT_TRUE(slow.activate());
    EXPECT_TRUE(rig->loop.waitUntil([&] { return overloads.load() > 0; }));
    // The slow client goes first, which ends the cause of the overloads. The handler is then
    // cleared because it refers to `overloads`, a local that is gone before the fixture's rig is.
    slow.close();
    rig->audio.setOverloadHandler({});
}
