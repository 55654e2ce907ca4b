#include "integration/support/DummyJackServer.h"
#include "integration/support/JackTestClient.h"
#include "integration/support/JackTestRig.h"
#include "integration/support/TestJackServer.h"
#include "platform/SharedTypes.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace tessiro;

namespace {

// Remembers the MIDI of the cycles it renders, with the cycle's sample and host time, and
// writes two notes to a destination handle when asked.
class MidiRecordingCallback final : public RenderCallback {
public:
    void render(AudioCycle& cycle) noexcept override {
        for (std::uint32_t i = 0; i < cycle.frames; ++i)
            cycle.output[0][i] = cycle.output[1][i] = 0;
        for (std::size_t i = 0; i < cycle.midiCount; ++i) {
            const MidiInputEvent& event = cycle.midi[i];
            std::size_t at = count.load(std::memory_order_relaxed);
            if (at < events.size()) {
                events[at] = event;
                cycleOf[at] = cycle.sampleTime;
                hostTimeOf[at] = cycle.hostTime;
                count.store(at + 1, std::memory_order_release);
            }
        }
        if (pendingOut.exchange(false) && cycle.midiOut) {
            const std::uint8_t on[] = {0x92, 0x40, 0x7F};
            const std::uint8_t off[] = {0x82, 0x40, 0x00};
            cycle.midiOut->write(outHandle.load(), 7, on, 3);
            cycle.midiOut->write(outHandle.load(), 100, off, 3);
        }
    }
    std::array<MidiInputEvent, 64> events{};
    std::array<std::int64_t, 64> cycleOf{};
    std::array<std::uint64_t, 64> hostTimeOf{};
    std::atomic<std::size_t> count{0};
    std::atomic<bool> pendingOut{false};
    std::atomic<std::uint32_t> outHandle{0};
};

class JackMidi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(rig.openClient());
        ASSERT_EQ(rig.midi.createClient([&] { ++setupChanges; }), 0);
        ASSERT_EQ(rig.midi.createInputPort(), 0);
        ASSERT_EQ(rig.midi.createOutputPort(), 0);
    }

    // Starts rendering into a helper device, so that the test can hear the cycles.
    void startInto(JackTestClient& device, RenderCallback& callback) {
        auto listed = rig.device(device.name());
        ASSERT_TRUE(listed);
        ASSERT_EQ(rig.audio.bindOutput(listed->id), 0);
        std::string error;
        ASSERT_TRUE(rig.audio.start(callback, error)) << error;
    }

    // JACK takes new connections into its graph (and orders it by them) within a cycle or two:
    // wait for a few cycles that began after the connections were made.
    void waitForCycles(JackTestClient& device) {
        device.restartRecording();
        ASSERT_TRUE(rig.loop.waitUntil([&] { return device.recordedFrames() >= 4 * 256; }));
    }

    TestJackServer server;
    JackTestRig rig;
    int setupChanges = 0;
};

std::unique_ptr<JackTestClient> makeDevice() {
    auto device = std::make_unique<JackTestClient>(JackTestClient::uniqueName("dev"));
    device->addAudioInput("playback_1", true);
    device->addAudioInput("playback_2", true);
    device->activate();
    return device;
}

// Lets JACK's notifications of one change arrive while none of the posted work runs yet: waits
// until `posts` tasks wait. The backend posts one refresh for a whole burst, and a task of its
// own for each port or client that goes; JACK hands a client its notifications in order.
bool settleWithoutPumping(const PumpedMainLoop& loop, std::size_t posts) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loop.postedCount() < posts) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

TEST_F(JackMidi, listsOtherClientsPortsWithStableIdsAndNamesButNeverItsOwn) {
    JackTestClient keys(JackTestClient::uniqueName("keys"));
    keys.addMidiOutput("out");
    keys.addMidiOutput("pads");
    keys.addMidiInput("in");
    ASSERT_TRUE(keys.activate());
    ASSERT_TRUE(keys.setPortPrettyName("pads", "Drum Pads"));

    auto sources = rig.midi.sources();
    auto out = JackTestRig::indexOf(sources, keys.portName("out"));
    auto pads = JackTestRig::indexOf(sources, keys.portName("pads"));
    ASSERT_TRUE(out && pads);
    EXPECT_EQ(sources[*out].displayName, keys.portName("out"));
    EXPECT_EQ(sources[*pads].displayName, "Drum Pads");
    EXPECT_FALSE(JackTestRig::indexOf(sources, keys.portName("in")));
    auto destinations = rig.midi.destinations();
    auto in = JackTestRig::indexOf(destinations, keys.portName("in"));
    ASSERT_TRUE(in);
    EXPECT_EQ(destinations[*in].displayName, keys.portName("in"));

    // Once Tessiro has ports of its own, they still stay out of both lists.
    ASSERT_EQ(rig.midi.connectSource(*out, 1), 0);
    ASSERT_NE(rig.midi.destinationHandle(*in), 0u);
    std::string own = rig.backend.clientName() + ":";
    for (const auto& list : {rig.midi.sources(), rig.midi.destinations()}) {
        for (const auto& endpoint : list) {
            ASSERT_TRUE(endpoint.displayName);
            EXPECT_NE(endpoint.displayName->rfind(own, 0), 0u) << *endpoint.displayName;
        }
    }
    for (const auto& endpoint : rig.midi.sources()) {
        EXPECT_NE(endpoint.uniqueID, 0);
        EXPECT_NE(endpoint.uniqueID, keyboardSourceUID);
    }
}

TEST_F(JackMidi, messagesArriveTaggedInFrameOrderAndRenderInTheSameCycle) {
    JackTestClient keys(JackTestClient::uniqueName("keys"));
    keys.addMidiOutput("a");
    keys.addMidiOutput("b");
    ASSERT_TRUE(keys.activate());
    auto device = makeDevice();
    auto sources = rig.midi.sources();
    auto a = JackTestRig::indexOf(sources, keys.portName("a"));
    auto b = JackTestRig::indexOf(sources, keys.portName("b"));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(rig.midi.connectSource(*a, 1), 0);
    ASSERT_EQ(rig.midi.connectSource(*b, 2), 0);
    MidiRecordingCallback callback;
    startInto(*device, callback);
    waitForCycles(*device);

    struct Expected {
        std::uint32_t frame;
        int tag;
        std::uint8_t status, data1, data2;
    };
    const Expected expected[] = {
        {10, 2, 0x91, 0x3C, 0x7F}, {20, 2, 0xC2, 0x05, 0}, {50, 1, 0x90, 0x3C, 0x64}};
    JackTestClient::Cycle sent = keys.sendMidi({
        {0, 5, {0xF8}},                   // clock: skipped
        {0, 50, {0x90, 0x3C, 0x64}},      // note-on
        {1, 3, {0xF0, 0x7E, 0x7F, 0xF7}}, // sysex: skipped
        {1, 10, {0x91, 0xBC, 0xFF}},      // data bytes masked to seven bits
        {1, 20, {0xC2, 0x05}},            // a two-byte message
    });
    ASSERT_GE(sent.frameTime, 0);
    ASSERT_TRUE(rig.loop.waitUntil([&] { return callback.count.load() >= 3; }));
    ASSERT_EQ(callback.count.load(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MidiInputEvent& got = callback.events[i];
        EXPECT_EQ(got.frame, expected[i].frame);
        EXPECT_EQ(got.sourceTag, expected[i].tag);
        EXPECT_EQ(got.status, expected[i].status);
        EXPECT_EQ(got.data1, expected[i].data1);
        EXPECT_EQ(got.data2, expected[i].data2);
        EXPECT_EQ(callback.cycleOf[i], callback.cycleOf[0]);
    }
    // Rendered in the cycle they were sent in: its first frame has the same host time (cycles
    // lie 5.3 ms apart).
    double apart = double(std::int64_t(callback.hostTimeOf[0] - sent.hostTime)) / 1e6;
    EXPECT_LT(std::fabs(apart), 2.0) << "ms between the cycles";
    rig.audio.stop();
}

TEST_F(JackMidi, uniqueIDsStayTheSameWhenAKeyboardIsPluggedInAgain) {
    std::string name = JackTestClient::uniqueName("replug");
    auto keys = std::make_unique<JackTestClient>(name);
    keys->addMidiOutput("out");
    ASSERT_TRUE(keys->activate());
    std::string port = keys->portName("out");
    auto sources = rig.midi.sources();
    auto index = JackTestRig::indexOf(sources, port);
    ASSERT_TRUE(index);
    std::optional<std::int32_t> id = sources[*index].uniqueID;
    ASSERT_TRUE(id);
    ASSERT_EQ(rig.midi.connectSource(*index, 1), 0);

    keys.reset();
    EXPECT_FALSE(JackTestRig::indexOf(rig.midi.sources(), port));
    keys = std::make_unique<JackTestClient>(name);
    keys->addMidiOutput("out");
    ASSERT_TRUE(keys->activate());
    sources = rig.midi.sources();
    index = JackTestRig::indexOf(sources, port);
    ASSERT_TRUE(index);
    EXPECT_EQ(sources[*index].uniqueID, id);

    // Reconnected, it plays through the port that tag 1 already has.
    rig.midi.disconnectAllSources();
    ASSERT_EQ(rig.midi.connectSource(*index, 1), 0);
    auto device = makeDevice();
    MidiRecordingCallback callback;
    startInto(*device, callback);
    waitForCycles(*device);
    ASSERT_GE(keys->sendMidi({{0, 0, {0x90, 0x40, 0x40}}}).frameTime, 0);
    ASSERT_TRUE(rig.loop.waitUntil([&] { return callback.count.load() >= 1; }));
    EXPECT_EQ(callback.events[0].sourceTag, 1);
    rig.audio.stop();
}

TEST_F(JackMidi, messagesWrittenToADestinationHandleArriveThereAlone) {
    JackTestClient synth(JackTestClient::uniqueName("synth"));
    synth.addMidiInput("in");
    ASSERT_TRUE(synth.activate());
    JackTestClient other(JackTestClient::uniqueName("other"));
    other.addMidiInput("in");
    ASSERT_TRUE(other.activate());
    auto destinations = rig.midi.destinations();
    auto index = JackTestRig::indexOf(destinations, synth.portName("in"));
    auto otherIndex = JackTestRig::indexOf(destinations, other.portName("in"));
    ASSERT_TRUE(index && otherIndex);
    std::uint32_t handle = rig.midi.destinationHandle(*index);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(rig.midi.destinationHandle(*index), handle); // the same port, not a new one
    EXPECT_NE(rig.midi.destinationHandle(*otherIndex), handle);

    auto device = makeDevice();
    MidiRecordingCallback callback;
    callback.outHandle = handle;
    startInto(*device, callback);
    waitForCycles(*device);
    callback.pendingOut = true;
    ASSERT_TRUE(rig.loop.waitUntil([&] { return synth.receivedMidi().size() >= 2; }));
    const auto& received = synth.receivedMidi();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message.frame, 7u);
    EXPECT_EQ(received[0].message.bytes, (std::vector<std::uint8_t>{0x92, 0x40, 0x7F}));
    EXPECT_EQ(received[1].message.frame, 100u);
    EXPECT_EQ(received[1].cycleStart, received[0].cycleStart);
    rig.audio.stop();
    EXPECT_TRUE(other.receivedMidi().empty());
}

TEST(JackMidiSetup, aSourceComingAndGoingGivesOneCoalescedSetupChangeEach) {
    DummyJackServer server;
    ASSERT_TRUE(server.start());
    ScopedEnv env("JACK_DEFAULT_SERVER", server.name());
    JackTestRig rig;
    int changes = 0;
    ASSERT_TRUE(rig.openClient());
    ASSERT_EQ(rig.midi.createClient([&] { ++changes; }), 0);
    rig.loop.pumpFor(0.1);
    changes = 0;

    // The client and each of its ports come as separate notifications: one refresh. (No
    // pretty-name here: JACK servers share one metadata database keyed by recycled port slots,
    // so a name set on this private server could show on a port of the shared one.)
    auto keys = std::make_unique<JackTestClient>("hotplug");
    keys->addMidiOutput("out");
    keys->addMidiOutput("out2");
    ASSERT_TRUE(keys->activate());
    // A client that comes and goes after the burst: its going is posted once everything of
    // the burst has been seen (its coming joins the burst's refresh).
    JackTestClient(JackTestClient::uniqueName("sentinel")).activate();
    ASSERT_TRUE(settleWithoutPumping(rig.loop, 2));
    rig.loop.pump();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(JackTestRig::indexOf(rig.midi.sources(), "hotplug:out"));

    keys.reset();
    // The refresh, both ports going and then the client going.
    ASSERT_TRUE(settleWithoutPumping(rig.loop, 4));
    rig.loop.pump();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(JackTestRig::indexOf(rig.midi.sources(), "hotplug:out"));
}

TEST_F(JackMidi, aRefreshKeepsConnectionsThatComeBackUnchangedAndMovesThoseThatDoNot) {
    JackTestClient keys(JackTestClient::uniqueName("steady"));
    keys.addMidiOutput("out");
    ASSERT_TRUE(keys.activate());
    auto sources = rig.midi.sources();
    auto index = JackTestRig::indexOf(sources, keys.portName("out"));
    ASSERT_TRUE(index);
    ASSERT_EQ(rig.midi.connectSource(*index, 1), 0);
    // The server's graph shows a connection made or removed a moment later.
    ASSERT_TRUE(rig.loop.waitUntil([&] { return keys.connections("out").size() == 1u; }, 5));
    std::string first = keys.connections("out")[0];

    // Between the disconnect and the connect of a refresh the source stays connected, so no
    // message sent meanwhile is lost.
    rig.midi.disconnectAllSources();
    EXPECT_EQ(keys.connections("out").size(), 1u);
    ASSERT_EQ(rig.midi.connectSource(*index, 1), 0);
    EXPECT_EQ(keys.connections("out"), std::vector<std::string>{first});

    // Under another tag it moves to that tag's port alone.
    rig.midi.disconnectAllSources();
    ASSERT_EQ(rig.midi.connectSource(*index, 2), 0);
    EXPECT_TRUE(rig.loop.waitUntil(
        [&] {
            auto now = keys.connections("out");
            return now.size() == 1u && now[0] != first;
        },
        5));

    // Not connected again at the next refresh: gone then.
    rig.midi.disconnectAllSources();
    rig.midi.disconnectAllSources();
    EXPECT_TRUE(rig.loop.waitUntil([&] { return keys.connections("out").empty(); }, 5));
}
