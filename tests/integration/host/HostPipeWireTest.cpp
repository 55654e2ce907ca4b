#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "integration/support/PrivatePipeWire.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>

using namespace tessiro;
using namespace tessiro::test;

namespace {

const std::string sink = PrivatePipeWire::sinkName;
const double a4 = noteFrequency(69);

// Made before the host fixture, so that every JACK client of the test reaches the private
// PipeWire. PipeWire's libjack ignores the server's name; naming one keeps the fixture from
// starting a dummy JACK server of its own.
struct PipeWireSession {
    PrivatePipeWire pipewire;
    ScopedEnv serverName{"JACK_DEFAULT_SERVER", "pipewire"};
};

// The host on PipeWire through its libjack, as a user runs it under pw-jack.
class PipeWireHost : protected PipeWireSession, public HostJackFixture {
protected:
    void SetUp() override {
        if (!pipewire.unavailableReason().empty())
            GTEST_SKIP() << "no PipeWire test here: " << pipewire.unavailableReason();
        ASSERT_EQ(pipewire.failure(), "");
        HostJackFixture::SetUp();
    }

    // A helper that records what the sink plays, from its monitor.
    std::unique_ptr<JackTestClient> listenAtTheSink() {
        auto listener = std::make_unique<JackTestClient>(JackTestClient::uniqueName("monitor"));
        EXPECT_GE(listener->addAudioInput("left"), 0);
        EXPECT_TRUE(listener->activate());
        EXPECT_EQ(jack_connect(listener->handle(), (sink + ":monitor_FL").c_str(),
                               listener->portName("left").c_str()),
                  0);
        return listener;
    }

    // Chooses the sink as the user does in the output list, with the sine instrument in the
    // first slot played from `keys`, and starts.
    bool startOnTheSink(const JackTestClient& keys) {
        if (!loop().waitUntil([&] { return outputID(sink) != 0; })) return false;
        host->setSelectedOutputID(outputID(sink));
        useSine(0, sourceUID(keys.name()), 0);
        return startAndLoad();
    }

    // The host takes configuration changes in its first 1.5 s of running for echoes of the
    // start: a change meant as a real one waits until they have passed.
    void letTheStartPass() {
        const double started = clock.uptime();
        loop().waitUntil([&] { return clock.uptime() - started > 1.6; });
    }

    // A4 from the keyboard as the sink plays it. (PipeWire 0.3.65's libjack may shut Tessiro's
    // client down when the settling's keyboard goes; the host then restarts on a new one.)
    std::vector<float> playA4(JackTestClient& keys, JackTestClient& listener) {
        settleMidiSetup(listener);
        EXPECT_TRUE(deliver(keys, {0x90, 69, 100}, 0));
        auto heard = listen(listener, 0.15);
        EXPECT_TRUE(deliver(keys, {0x80, 69, 0}, 0));
        return heard;
    }
};

// A client that only keeps the frame count of its latest cycle: what the graph really runs at.
// (PipeWire's jack_bufsize reports 1024 whatever it runs at.)
class CycleFrames {
public:
    CycleFrames() {
        const std::string name = JackTestClient::uniqueName("cycles");
        client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        if (!client_) return;
        jack_set_process_callback(client_, &CycleFrames::process, this);
        jack_activate(client_);
    }
    ~CycleFrames() {
        if (client_) jack_client_close(client_);
    }
    CycleFrames(const CycleFrames&) = delete;
    CycleFrames& operator=(const CycleFrames&) = delete;

    bool isOpen() const { return client_ != nullptr; }
    jack_nframes_t latest() const { return latest_.load(std::memory_order_relaxed); }

private:
    // Render thread: never blocks or allocates.
    static int process(jack_nframes_t frames, void* self) {
        static_cast<CycleFrames*>(self)->latest_.store(frames, std::memory_order_relaxed);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    std::atomic<jack_nframes_t> latest_{0};
};

} // namespace

TEST_F(PipeWireHost, theSinkIsListedUnderItsDescriptionChosenAndPlaysANoteAtPitch) {
    auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
    auto listener = listenAtTheSink();
    auto& h = make();
    ASSERT_TRUE(loop().waitUntil([&] { return outputID(sink) != 0; }));
    const auto& outputs = h.outputDevices.get();
    auto listed = std::find_if(outputs.begin(), outputs.end(),
                               [](const OutputDeviceInfo& d) { return d.uid == sink; });
    ASSERT_NE(listed, outputs.end());
    EXPECT_EQ(listed->name, sink);
    ASSERT_TRUE(startOnTheSink(*keys));
    EXPECT_EQ(h.statusMessage.get(), "Running – output: " + sink);
    EXPECT_EQ(h.selectedOutputID.get(), outputID(sink));
    EXPECT_EQ(prefs.string("outputUID"), sink);

    auto heard = playA4(*keys, *listener);
    EXPECT_NEAR(toneIn(heard, a4), toneAmplitude, toneTolerance);
    EXPECT_LT(toneIn(heard, noteFrequency(81)), 0.005);
}

TEST_F(PipeWireHost, aRequestedBufferSizeRunsAndShowsInTheLatencyTextWithinASecond) {
    CycleFrames cycles;
    ASSERT_TRUE(cycles.isOpen());
    auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
    auto& h = make();
    // What a view shows: the text as of the latest change it was told of.
    std::string shown = h.latencyText();
    auto subscription = h.changed.connect([&] { shown = h.latencyText(); });
    h.setBufferSize(128);
    ASSERT_TRUE(startOnTheSink(*keys));
    // PipeWire applies the size a moment after Start.
    EXPECT_TRUE(loop().waitUntil(
        [&] { return cycles.latest() == 128 && shown == "≈ 2.7 ms at 48.0 kHz"; }, 1.0))
        << cycles.latest() << " frames a cycle, shown: " << shown;

    // A size chosen while running, once the start is long past.
    letTheStartPass();
    h.setBufferSize(512);
    EXPECT_TRUE(loop().waitUntil(
        [&] { return cycles.latest() == 512 && shown == "≈ 10.7 ms at 48.0 kHz"; }, 1.0))
        << cycles.latest() << " frames a cycle, shown: " << shown;
    EXPECT_TRUE(loop().waitUntil([&] { return h.isRunning.get(); }));
}

TEST_F(PipeWireHost, aMidiSourceAppearsAndDisappears) {
    auto& h = make();
    const std::string name = JackTestClient::uniqueName("keys");
    auto keys = makeKeyboard(name);
    ASSERT_TRUE(loop().waitUntil([&] { return listsSource(sourceUID(name)); }));
    const auto& sources = h.midiSources.get();
    auto listed = std::find_if(sources.begin(), sources.end(),
                               [&](const MIDISourceInfo& s) { return s.id == sourceUID(name); });
    ASSERT_NE(listed, sources.end());
    EXPECT_NE(listed->name.find(name), std::string::npos) << listed->name;
    keys.reset();
    EXPECT_TRUE(loop().waitUntil([&] { return !listsSource(sourceUID(name)); }));
}

TEST_F(PipeWireHost, aKeyboardGoingRightAfterStartLeavesTheHostPlaying) {
    // PipeWire 0.3.65's libjack may shut Tessiro's client down when the linked keyboard goes,
    // and the server answers a new client at once: within the start's first 1.5 s too.
    const std::string keysName = JackTestClient::uniqueName("keys");
    auto keys = makeKeyboard(keysName);
    auto listener = listenAtTheSink();
    auto& h = make();
    ASSERT_TRUE(startOnTheSink(*keys));
    ASSERT_TRUE(loop().waitUntil([&] { return connectedToTessiro(*keys, "out"); }));
    keys.reset();
    ASSERT_TRUE(loop().waitUntil([&] { return !listsSource(sourceUID(keysName)); }));

    keys = makeKeyboard(keysName);
    ASSERT_TRUE(loop().waitUntil(
        [&] { return listsSource(sourceUID(keysName)) && connectedToTessiro(*keys, "out"); }));
    EXPECT_NEAR(toneIn(playA4(*keys, *listener), a4), toneAmplitude, toneTolerance);
    EXPECT_TRUE(h.isRunning.get());
}

TEST_F(PipeWireHost, aStoppedPipeWireIsReportedAndStartPlaysOnceItIsBack) {
    const std::string keysName = JackTestClient::uniqueName("keys");
    auto keys = makeKeyboard(keysName);
    auto& h = make();
    ASSERT_TRUE(startOnTheSink(*keys));
    letTheStartPass();

    keys.reset();
    ASSERT_TRUE(pipewire.stop());
    ASSERT_TRUE(loop().waitUntil([&] {
        return !h.isRunning.get() && h.statusMessage.get().rfind("Couldn't start audio: ", 0) == 0;
    }));
    EXPECT_EQ(h.statusMessage.get(),
              "Couldn't start audio: the audio server (JACK or PipeWire) is not running");

    ASSERT_TRUE(pipewire.start());
    keys = makeKeyboard(keysName);
    auto listener = listenAtTheSink();
    ASSERT_TRUE(startAndLoad());
    EXPECT_EQ(h.statusMessage.get(), "Running – output: " + sink);
    ASSERT_TRUE(loop().waitUntil(
        [&] { return listsSource(sourceUID(keysName)) && connectedToTessiro(*keys, "out"); }));
    EXPECT_NEAR(toneIn(playA4(*keys, *listener), a4), toneAmplitude, toneTolerance);
}
