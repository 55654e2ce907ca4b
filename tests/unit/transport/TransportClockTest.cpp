/*
 * Drives the transport clock through simulated audio cycles and checks what instruments and the
 * display see of it. Calls on the main thread leave a command count and a requested tempo in a
 * shared state; the next cycle takes them up and reports position, tempo and flags, and a timed
 * step on the main loop shows the position as bar and beat. So a test acts, runs a cycle and then
 * reads the context, and advances the loop as well before it reads the display. One test puts the
 * audio server's transport in place of our own.
 */
#include "transport/TransportClock.h"
#include "support/AllocationCounter.h"
#include "unit/support/HostFixture.h"

#include <atomic>
#include <optional>
#include <thread>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// moving is set in each cycle that plays, changed just in the first cycle after a start, a stop or
// a relocation.
constexpr unsigned changed = MusicalContext::changedFlag;
constexpr unsigned moving = MusicalContext::movingFlag;

// A host with SYNC on, running on the 48 kHz studio output with a piano in slot 1.
class Transport : public HostFixture {
protected:
    // Hides the fixture's clock member, the simulated time source: in these tests clock() is the
    // transport.
    TransportClock& clock() { return host->transport(); }
    MusicalContext context() { return clock().state().musicalContext(); }
    unsigned flags() { return context().transportFlags(); }

    TessiroManager& running() {
        prefs.setBool("syncEnabled", true);
        auto& h = make();
        h.slot(0).setPluginID(idOf(piano));
        startAndLoad();
        return h;
    }
};

} // namespace

TEST_F(Transport, eachCycleReportsItsFirstFramePositionAndTheFlagsOfPlayAndStop) {
    running();
    const double perCycle = 512.0 / 48000.0 * 2.0; // beats of one 512-frame cycle at 120 BPM
    struct Step {
        const char* what;
        std::function<void()> action;
        double beat;
        double samples;
        unsigned flags;
        double tempo;
    };
    // The rows build on one another: each states what the cycle after its action reports, and that
    // cycle's own advance shows up in the next row. At 60 BPM a cycle is worth perCycle / 2, so
    // after two of them the row that sets 240 reads perCycle; the cycle at 240 adds 2 * perCycle,
    // and the last row reads 3 * perCycle.
    const std::vector<Step> steps = {
        {"stopped after start", [] {}, 0, 0, 0, 120},
        {"first cycle after Play", [&] { clock().play(); }, 0, 0, moving | changed, 120},
        {"second cycle", [] {}, perCycle, 512, moving, 120},
        {"first cycle after Stop", [&] { clock().stopPlaying(); }, 2 * perCycle, 1024, changed,
         120},
        {"still stopped", [] {}, 2 * perCycle, 1024, 0, 120},
        {"tempo while stopped", [&] { clock().setTempo(60); }, 2 * perCycle, 1024, 0, 60},
        {"Play again starts at bar 1", [&] { clock().play(); }, 0, 0, moving | changed, 60},
        {"at 60 BPM", [] {}, perCycle / 2, 512, moving, 60},
        {"tempo change keeps the position", [&] { clock().setTempo(240); }, perCycle, 1024, moving,
         240},
        {"and goes on at the new rate", [] {}, perCycle + 2 * perCycle, 1536, moving, 240},
    };
    for (const auto& step : steps) {
        step.action();
        ASSERT_TRUE(audio.runCycle(512));
        EXPECT_NEAR(context().beat, step.beat, 1e-12) << step.what;
        EXPECT_EQ(context().samples, step.samples) << step.what;
        EXPECT_EQ(flags(), step.flags) << step.what;
        EXPECT_EQ(context().tempo, step.tempo) << step.what;
    }
    EXPECT_NEAR(perCycle, 0.0213333, 1e-6);
}

TEST_F(Transport, playAndStopWithinOneCycleCountAsAStopThatKeepsThePosition) {
    running();
    clock().play();
    audio.runCycle(512);
    audio.runCycle(512);
    // Each call raises the command count, which goes from 1 to 4 between two cycles. The cycle
    // sees just the last value, even and so stopped; the Play in the middle doesn't take the
    // position back to bar 1.
    clock().stopPlaying();
    clock().play();
    clock().stopPlaying();
    audio.runCycle(512);
    EXPECT_EQ(flags(), changed);
    EXPECT_EQ(context().samples, 1024);
}

TEST_F(Transport, aCycleOfNoFramesChangesNothing) {
    running();
    clock().play();
    // Called directly while Play waits to be taken up. A cycle without frames neither takes it up
    // nor counts as a cycle.
    clock().state().willRender(0);
    EXPECT_EQ(flags(), 0u);
    EXPECT_EQ(clock().state().cycles.load(), 0u);
}

TEST_F(Transport, theMusicalContextReportsTheNextBeatAndTheBarsDownbeat) {
    struct Case {
        double beat;
        long toNextBeat;
        double downbeat;
    };
    // The offsets rest on 24000 samples per beat, 120 BPM at 48 kHz, which a new context starts
    // with: beat 3.5 has half a beat left, 12000 samples, and 7.75 a quarter, 6000. On a beat the
    // offset is 0, not a whole beat. The downbeat is the beat rounded down to a multiple of 4.
    for (const Case& c :
         {Case{3.5, 12000, 0}, Case{4.0, 0, 4}, Case{0, 0, 0}, Case{7.75, 6000, 4}}) {
        MusicalContext context;
        context.beat = c.beat;
        EXPECT_EQ(context.sampleOffsetToNextBeat(), c.toNextBeat) << c.beat;
        EXPECT_EQ(context.measureDownbeat(), c.downbeat) << c.beat;
    }
}

TEST_F(Transport, aStoredTempoIsClampedAndAMissingOneIs120) {
    struct Case {
        std::optional<std::int64_t> stored;
        int tempo;
    };
    // A stored tempo outside 40 to 300 is pulled to the nearer limit. The shown, requested and
    // rendered tempo have to agree from construction on, as no cycle runs here.
    for (const Case& c : {Case{20, 40}, Case{500, 300}, Case{std::nullopt, 120}, Case{97, 97}}) {
        MemoryPreferences store;
        if (c.stored) store.setInt("tempo", *c.stored);
        TransportClock fresh(store, loop);
        EXPECT_EQ(fresh.tempo.get(), c.tempo);
        EXPECT_EQ(fresh.state().requestedTempo.load(), c.tempo);
        EXPECT_EQ(fresh.state().tempo.load(), c.tempo);
        EXPECT_FALSE(fresh.syncEnabled.get());
    }
}

TEST_F(Transport, tempoFromTheUserIsClampedAndStored) {
    auto& h = make();
    h.transport().setTempo(7);
    EXPECT_EQ(h.transport().tempo.get(), 40);
    EXPECT_EQ(prefs.integer("tempo"), 40);
    h.transport().setTempo(500);
    EXPECT_EQ(h.transport().tempo.get(), 300);
    EXPECT_EQ(h.transport().state().requestedTempo.load(), 300);
    h.transport().setSyncEnabled(true);
    EXPECT_TRUE(prefs.boolean("syncEnabled"));
}

TEST_F(Transport, playChangesNothingWithSyncOffWithTheHostStoppedOrWhenAlreadyPlaying) {
    auto& h = make();
    h.transport().setSyncEnabled(true);
    h.transport().play(); // host stopped
    EXPECT_FALSE(h.transport().isPlaying.get());
    // The command count goes up by one for each accepted Play or Stop, so it gives away calls that
    // were refused: odd means playing, even stopped.
    EXPECT_EQ(h.transport().state().command.load(), 0u);

    startAndLoad();
    h.transport().play();
    h.transport().play(); // already playing
    EXPECT_EQ(h.transport().state().command.load(), 1u);

    h.transport().setSyncEnabled(false); // stops first, then restarts the host
    EXPECT_FALSE(h.transport().isPlaying.get());
    h.transport().play();
    EXPECT_FALSE(h.transport().isPlaying.get());
    EXPECT_EQ(h.transport().state().command.load(), 2u);
}

TEST_F(Transport, switchingSyncRestartsARunningHostOnceAndReconnectsTheInstruments) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    startAndLoad();
    ASSERT_NE(sineIn(0), nullptr);
    EXPECT_FALSE(sineIn(0)->followsTransport());
    int starts = audio.startCalls;

    h.transport().setSyncEnabled(true);
    // The restart brings the instruments in through the loop, so the slot is read again once the
    // queue has run; a pointer from before may belong to an instance that is gone.
    loop.runPending();
    EXPECT_EQ(audio.startCalls, starts + 1);
    EXPECT_TRUE(h.isRunning.get());
    ASSERT_NE(sineIn(0), nullptr);
    EXPECT_TRUE(sineIn(0)->followsTransport());

    h.transport().setSyncEnabled(true); // unchanged: nothing happens
    EXPECT_EQ(audio.startCalls, starts + 1);

    h.transport().setTempo(90);
    audio.runCycle(256);
    EXPECT_EQ(sineIn(0)->lastTempo(), 90);

    h.stop();
    h.transport().setSyncEnabled(false); // stopped host: no restart
    EXPECT_EQ(audio.startCalls, starts + 1);
    EXPECT_FALSE(h.isRunning.get());
}

TEST_F(Transport, theDisplayFollowsTheRenderedBeatEveryThirtiethOfASecond) {
    running();
    // A stale stopped position is never shown: the render thread has not taken Play over.
    clock().play();
    audio.runCycle(512);
    audio.runCycle(512);
    clock().stopPlaying();
    audio.runCycle(512);
    clock().play();
    loop.advance(TransportClock::displayInterval);
    EXPECT_EQ(clock().bar.get(), 1);
    EXPECT_EQ(clock().beatInBar.get(), 1);

    // 4.5 beats at 120 BPM: 2.25 s, 211 cycles of 512 frames (and a bit).
    for (int i = 0; i < 212; ++i)
        audio.runCycle(512);
    // Play started over at beat 0. The 212th cycle begins at frame 211 * 512 = 108032, which at
    // 24000 frames per beat is beat 4.501: bar 2, beat 1.
    loop.advance(TransportClock::displayInterval);
    EXPECT_EQ(clock().bar.get(), 2);
    EXPECT_EQ(clock().beatInBar.get(), 1);
    for (int i = 0; i < 48; ++i)
        audio.runCycle(512);
    // Now 260 cycles: the last begins at frame 259 * 512 = 132608, beat 5.525, so the second beat
    // of bar 2.
    loop.advance(TransportClock::displayInterval);
    EXPECT_EQ(clock().bar.get(), 2);
    EXPECT_EQ(clock().beatInBar.get(), 2);

    // Stop freezes the display; a host stop resets it.
    clock().stopPlaying();
    for (int i = 0; i < 100; ++i)
        audio.runCycle(512);
    loop.advance(1.0);
    EXPECT_EQ(clock().beatInBar.get(), 2);
    clock().play();
    host->stop();
    EXPECT_FALSE(clock().isPlaying.get());
    EXPECT_FALSE(clock().isAttached());
    EXPECT_EQ(clock().bar.get(), 1);
    EXPECT_EQ(clock().beatInBar.get(), 1);
}

TEST_F(Transport, aClockThatCannotBeAttachedSaysSoAndRefusesPlay) {
    // Turns the clock away with an error code; removals counts attempts to take out an observer
    // that was not accepted.
    struct Refusing final : RenderNotifier {
        int addRenderObserver(RenderObserver&) override { return -10863; }
        void removeRenderObserver(RenderObserver&) override { ++removals; }
        int removals = 0;
    } refusing;
    auto& h = make();
    h.transport().setSyncEnabled(true);
    h.transport().start(refusing, 0);
    EXPECT_TRUE(logged("Zegar transportu nie działa, błąd -10863"));
    EXPECT_FALSE(h.transport().isAttached());
    EXPECT_EQ(h.transport().state().sampleRate.load(), 48000) << "an unknown rate reads as 48 kHz";
    h.transport().play();
    EXPECT_FALSE(h.transport().isPlaying.get());
    h.transport().stop();
    EXPECT_EQ(refusing.removals, 0) << "nothing was installed";
}

TEST_F(Transport, showPositionMapsBeatsToBarsOfFour) {
    auto& h = make();
    struct Case {
        double beat;
        int bar;
        int beatInBar;
    };
    // The whole beats are split by four and both parts counted from 1: 17 = 4 * 4 + 1 gives bar 5,
    // beat 2. A negative beat shows as the start.
    for (const Case& c :
         {Case{0, 1, 1}, Case{3.99, 1, 4}, Case{4, 2, 1}, Case{-2, 1, 1}, Case{17.5, 5, 2}}) {
        h.transport().showPosition(c.beat);
        EXPECT_EQ(h.transport().bar.get(), c.bar) << c.beat;
        EXPECT_EQ(h.transport().beatInBar.get(), c.beatInBar) << c.beat;
    }
}

// Cycles on their own thread while the main thread plays, stops, changes the tempo and shows
// the position: nothing allocates inside a cycle, and TSan watches the shared record.
TEST_F(Transport, cyclesAllocateNothingWhileTheMainThreadDrivesTheTransport) {
    running();
    ASSERT_NE(sineIn(0), nullptr);
    ASSERT_TRUE(sineIn(0)->followsTransport());
    std::atomic<std::size_t> allocations{0};
    std::atomic<bool> done{false};
    std::optional<AllocationGuard> inCycle;
    // Runs on the thread that calls runCycle, the same one whose allocations the guard counts, so
    // inCycle needs no lock. The count is read before the guard goes.
    audio.aroundRender = [&](bool entering) {
        if (entering) {
            inCycle.emplace();
        } else {
            allocations += inCycle->count();
            inCycle.reset();
        }
    };
    std::thread cycles([&] {
        while (!done.load())
            audio.runCycle(64);
    });
    for (int round = 0; round < 60; ++round) {
        if (round % 3 == 0) clock().play();
        if (round % 7 == 0) clock().stopPlaying();
        clock().setTempo(60 + round);
        loop.advance(TransportClock::displayInterval);
    }
    done = true;
    // The join has to come before aroundRender is cleared, because the cycle thread uses it; it is
    // cleared because it refers to locals of this test.
    cycles.join();
    audio.aroundRender = nullptr;
    EXPECT_EQ(allocations.load(), 0u);
    // One more cycle takes up whatever came after the thread's last one: the final tempo, 60 + 59
    // = 119, and the last command.
    audio.runCycle(64);
    EXPECT_EQ(context().tempo, 119);
    EXPECT_EQ(clock().state().seenCommand.load(), clock().state().command.load());
}

TEST_F(Transport, followingTheServerTransportTakesItsPlayStopPositionAndTheMastersTempo) {
    running();
    clock().play();
    audio.runCycle(512);
    clock().setFollowsServerTransport(true); // our own transport stops first
    EXPECT_EQ(clock().state().command.load() % 2, 0u);
    EXPECT_FALSE(clock().isPlaying.get());
    EXPECT_TRUE(prefs.boolean("followJackTransport"));
    clock().setFollowsServerTransport(false);
    EXPECT_FALSE(prefs.contains("followJackTransport")); // unused, the file is as before
    clock().setFollowsServerTransport(true);
    // Sets what the server reports and runs one cycle on it. Without a beat hasBeats is false
    // while 90 still goes in as the tempo; the rows that expect 120 show that a tempo without
    // beats is ignored.
    auto server = [&](bool rolling, std::uint64_t frame, std::optional<double> beat,
                      double bpm = 90) {
        ServerTransport t;
        t.rolling = rolling;
        t.frame = frame;
        t.hasBeats = beat.has_value();
        t.beat = beat.value_or(0);
        t.beatsPerMinute = bpm;
        audio.serverTransport = t;
        audio.runCycle(512);
    };
    struct Step {
        const char* what;
        bool rolling;
        std::uint64_t frame;
        std::optional<double> beat;
        unsigned flags;
        double tempo;
        double expectedBeat;
    };
    const double cycleAt90 = 512.0 / 48000 * 1.5;
    // With a master the beat is the master's own: frame 48000 comes with beat 8.0. Without one it
    // is worked out at 120 BPM: 96000 frames are 2 s, so beat 4.0. A lag of 0.0004 beat behind the
    // expected advance still counts as rolling on and sets no changed flag; the jump back to frame
    // 0 does.
    const std::vector<Step> steps = {
        {"stopped, no timebase master", false, 0, std::nullopt, changed, 120, 0},
        {"another program starts at bar 3", true, 48000, 8.0, moving | changed, 90, 8.0},
        {"rolling on", true, 48512, 8.0 + cycleAt90, moving, 90, 8.0 + cycleAt90},
        {"ticks coarser than our advance", true, 49024, 8.0 + 2 * cycleAt90 - 0.0004, moving, 90,
         8.0 + 2 * cycleAt90 - 0.0004},
        {"relocated to the start", true, 0, 0.0, moving | changed, 90, 0},
        {"stopped by the other program", false, 512, cycleAt90, changed, 90, cycleAt90},
        {"rolling without a master: beats from frames", true, 96000, std::nullopt, moving | changed,
         120, 4.0},
    };
    for (const Step& s : steps) {
        server(s.rolling, s.frame, s.beat);
        EXPECT_EQ(flags(), s.flags) << s.what;
        EXPECT_EQ(context().tempo, s.tempo) << s.what;
        EXPECT_NEAR(context().beat, s.expectedBeat, 1e-9) << s.what;
        EXPECT_EQ(context().samples, double(s.frame)) << s.what;
    }

    // The bar shows what the server plays; Play, Stop and the tempo are not ours to change.
    server(true, 48000 * 3, 9.0);
    loop.advance(TransportClock::displayInterval);
    EXPECT_TRUE(clock().isPlaying.get());
    EXPECT_EQ(clock().tempo.get(), 90);
    EXPECT_EQ(clock().bar.get(), 3);
    EXPECT_EQ(clock().beatInBar.get(), 2);
    std::uint64_t commands = clock().state().command.load();
    clock().play();
    clock().setTempo(100);
    EXPECT_EQ(clock().state().command.load(), commands);
    // The tempo of 100 is dropped outright: neither the request nor the store keeps it, so the
    // user's 120 is there to come back to.
    EXPECT_EQ(clock().state().requestedTempo.load(), 120);
    EXPECT_EQ(prefs.contains("tempo"), false);

    // Back to our own transport: stopped, at the user's tempo.
    clock().setFollowsServerTransport(false);
    server(true, 48000 * 4, 12.0);
    EXPECT_EQ(flags(), changed);
    EXPECT_EQ(context().tempo, 120);
    EXPECT_FALSE(clock().isPlaying.get());
    EXPECT_EQ(clock().tempo.get(), 120);
    clock().play();
    server(true, 48000 * 5, 16.0);
    EXPECT_EQ(flags(), moving | changed);
    // Our own Play starts at beat 0 whatever the server reports; its 16.0 is ignored.
    EXPECT_EQ(context().beat, 0);
}
