#include "backends/lv2/Lv2Instance.h"
#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"

#include <jack/jack.h>
#include <jack/transport.h>

#include <algorithm>
#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// The host with SYNC on, on its own dummy server at a given buffer size, with the test synth
// in slot 1 reporting what the transport told it.
class HostJackTransport : public HostJackFixture,
                          public ::testing::WithParamInterface<std::uint32_t> {
protected:
    HostJackTransport() : HostJackFixture(Server::own) { plugins = &sharedHost(); }

    float seen(const char* symbol) {
        auto* synth = dynamic_cast<Lv2Instance*>(host->slot(0).unit().get());
        return synth ? synth->outputValue(symbol).value_or(-1) : -1;
    }
    TransportClock& clock() { return host->transport(); }
    // Beats of one cycle at the clock's tempo.
    double cycleBeats() { return GetParam() / 48000.0 * clock().tempo.get() / 60.0; }
};

} // namespace

TEST_P(HostJackTransport, theTestSynthHearsTempoPlayAndStopAsTheClockCountsThem) {
    const std::uint32_t frames = GetParam();
    prefs.setBool("syncEnabled", true);
    auto& h = make();
    h.slot(0).setPluginID(idOfUri(testSynthUri));
    h.setBufferSize(int(frames));
    ASSERT_TRUE(startAndLoad(20));
    ASSERT_EQ(h.lifecycle().actualBufferSize(), int(frames));

    // Connected while stopped: the tempo and a stationary position.
    ASSERT_TRUE(loop().waitUntil([&] { return seen("seen_positions") >= 1; }));
    // The JACK period is the plug-in's nominal block length, up to the largest block.
    EXPECT_EQ(seen("seen_nominal"), float(std::min(frames, maximumFramesToRender)));
    EXPECT_EQ(seen("seen_tempo"), 120.0f);
    EXPECT_EQ(seen("seen_tempo_port"), 120.0f);
    EXPECT_EQ(seen("seen_speed"), 0.0f);
    EXPECT_EQ(seen("seen_beat"), 0.0f);

    clock().setTempo(90);
    ASSERT_TRUE(loop().waitUntil([&] { return seen("seen_tempo") == 90.0f; }));
    EXPECT_EQ(seen("seen_speed"), 0.0f);
    ASSERT_TRUE(loop().waitUntil([&] { return seen("seen_tempo_port") == 90.0f; }));

    clock().play();
    ASSERT_TRUE(
        loop().waitUntil([&] { return seen("seen_speed") == 1.0f && seen("seen_beat") > 1; }));
    // The synth counts its own beats between positions: it stays with the clock, never more
    // than the cycle in flight apart.
    for (int i = 0; i < 5; ++i) {
        loop().pumpFor(0.1);
        double clockBeat = clock().state().beat.load();
        EXPECT_NEAR(seen("seen_beat"), clockBeat, 1.01 * cycleBeats() + 1e-3) << i;
        // The clock's beat and samples are two atomics the render thread moves one after the
        // other: a cycle may fall between reading them, so read them again until none did.
        bool agree = false;
        for (int read = 0; read < 100 && !agree; ++read) {
            const double beat = clock().state().beat.load();
            agree = std::fabs(clock().state().samples.load() / 48000.0 * 1.5 - beat) < 1e-6;
        }
        EXPECT_TRUE(agree) << "the clock counts its beats from its samples";
    }
    EXPECT_GT(clock().bar.get() * 4 + clock().beatInBar.get(), 5) << "the display moves";

    // A position per piece for cycles longer than a plug-in's largest block, none otherwise.
    float positions = seen("seen_positions");
    loop().pumpFor(0.3);
    if (frames > Lv2Instance::blockFrames) {
        EXPECT_GT(seen("seen_positions"), positions);
    } else {
        EXPECT_EQ(seen("seen_positions"), positions);
    }

    clock().stopPlaying();
    ASSERT_TRUE(loop().waitUntil([&] { return seen("seen_speed") == 0.0f; }));
    float frozen = seen("seen_beat");
    loop().pumpFor(0.2);
    EXPECT_EQ(seen("seen_beat"), frozen);
    EXPECT_NEAR(frozen, clock().state().beat.load(), 1e-3);

    clock().play(); // from the beginning of bar 1 again
    ASSERT_TRUE(loop().waitUntil([&] { return seen("seen_speed") == 1.0f; }));
    EXPECT_LT(seen("seen_beat"), frozen);
}

// Another program that runs the JACK transport as its timebase master at a fixed tempo in 4/4.
class TimebaseMaster {
public:
    explicit TimebaseMaster(double bpm) : bpm_(bpm) {
        client_ = jack_client_open(JackTestClient::uniqueName("master").c_str(), JackNoStartServer,
                                   nullptr);
        if (!client_) return;
        ok_ = jack_set_timebase_callback(client_, 0, &TimebaseMaster::timebase, this) == 0 &&
              jack_activate(client_) == 0;
    }
    ~TimebaseMaster() {
        if (!client_) return;
        jack_transport_stop(client_);
        jack_release_timebase(client_);
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    bool ok() const { return ok_; }
    void start() {
        jack_transport_locate(client_, 0);
        jack_transport_start(client_);
    }
    void stop() { jack_transport_stop(client_); }

private:
    static void timebase(jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int,
                         void* self) {
        const double bpm = static_cast<TimebaseMaster*>(self)->bpm_;
        const double beats = double(pos->frame) / pos->frame_rate * bpm / 60.0;
        const auto whole = static_cast<std::int32_t>(std::floor(beats));
        pos->valid = JackPositionBBT;
        pos->beats_per_bar = 4;
        pos->beat_type = 4;
        pos->ticks_per_beat = 1920;
        pos->beats_per_minute = bpm;
        pos->bar = whole / 4 + 1;
        pos->beat = whole % 4 + 1;
        pos->tick = static_cast<std::int32_t>((beats - whole) * 1920);
        pos->bar_start_tick = (pos->bar - 1) * 4 * 1920.0;
    }

    double bpm_;
    jack_client_t* client_ = nullptr;
    bool ok_ = false;
};

TEST_P(HostJackTransport, followingTheJackTransportPlaysAtTheTimebaseMastersTempo) {
    prefs.setBool("syncEnabled", true);
    prefs.setBool("followJackTransport", true);
    auto& h = make();
    h.slot(0).setPluginID(idOfUri(testSynthUri));
    h.setBufferSize(int(GetParam()));
    ASSERT_TRUE(startAndLoad(20));
    ASSERT_TRUE(loop().waitUntil([&] { return seen("seen_positions") >= 1; }));
    EXPECT_EQ(seen("seen_speed"), 0.0f);

    TimebaseMaster master(90);
    ASSERT_TRUE(master.ok());
    master.start();
    ASSERT_TRUE(loop().waitUntil([&] {
        return seen("seen_speed") == 1.0f && seen("seen_tempo") == 90.0f && seen("seen_beat") > 1;
    }));
    EXPECT_EQ(seen("seen_tempo_port"), 90.0f);
    ASSERT_TRUE(loop().waitUntil([&] { return clock().isPlaying.get(); }));
    EXPECT_EQ(clock().tempo.get(), 90);
    EXPECT_EQ(prefs.contains("tempo"), false) << "the master's tempo is not the user's";
    loop().pumpFor(0.1);
    EXPECT_NEAR(seen("seen_beat"), clock().state().beat.load(), 1.01 * cycleBeats() + 0.01);

    master.stop();
    ASSERT_TRUE(loop().waitUntil([&] { return seen("seen_speed") == 0.0f; }));
    ASSERT_TRUE(loop().waitUntil([&] { return !clock().isPlaying.get(); }));
}

INSTANTIATE_TEST_SUITE_P(CycleSizes, HostJackTransport, ::testing::Values(64u, 8192u),
                         [](const auto& test) { return std::to_string(test.param) + "Frames"; });
