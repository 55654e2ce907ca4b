/*
 * Drives the host through start, stop, restart and quit against simulated audio, MIDI and
 * plug-ins. Sound moves forward when a test calls runCycle, and timers when it advances the main
 * loop, so the two can be stepped apart. The restart cases depend on that: a configuration change
 * soon after a start is ignored as its echo, and a later one restarts the engine after half a
 * second of quiet. The Meters cases play a constant signal, so that expected levels can be worked
 * out exactly.
 */
#include "audio/AudioEngine.h"
#include "unit/support/HostFixture.h"

#include <cmath>
#include <filesystem>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class EngineLifecycleTest : public HostFixture {
protected:
    // Largest absolute sample, or 0 for an empty block.
    float peak(const std::vector<float>& samples) {
        float p = 0;
        for (float v : samples)
            p = std::max(p, std::fabs(v));
        return p;
    }
    // Plays A4 from source 1 and returns the output's peak over a few cycles.
    float playA4() {
        // The fields are frame, source tag, status, key and velocity; 0x90 is note-on and key 69
        // is A4. No note-off follows, so the note keeps sounding for the checks that come after.
        audio.runCycle(256, {{0, 1, 0x90, 69, 100}});
        float p = 0;
        // Four cycles are 1024 frames, over nine periods of 440 Hz at 48 kHz (about 109 frames
        // each), so the peak includes full crests.
        for (int i = 0; i < 4; ++i) {
            audio.runCycle(256);
            p = std::max(p, peak(audio.outputLeft()));
        }
        return p;
    }
    void release() { audio.runCycle(256, {{0, 1, 0x80, 69, 0}}); }
    double frequencyOfOutput() {
        // Count rising zero crossings over 8 cycles of 256 frames.
        std::vector<float> all;
        for (int i = 0; i < 8; ++i) {
            audio.runCycle(256);
            all.insert(all.end(), audio.outputLeft().begin(), audio.outputLeft().end());
        }
        int first = -1, last = -1, crossings = 0;
        for (size_t i = 1; i < all.size(); ++i) {
            if (all[i - 1] < 0 && all[i] >= 0) {
                if (first < 0) first = int(i);
                last = int(i);
                ++crossings;
            }
        }
        // N crossings enclose N - 1 periods. At 440 Hz the 2048 frames hold about 18 periods, so
        // rounding the first and last crossing to whole frames costs well under the 1 % the caller
        // allows. With fewer than two crossings there is no period to measure, and the result is
        // 0.
        return crossings > 1 ? (crossings - 1) * 48000.0 / (last - first) : 0;
    }
};

} // namespace

TEST_F(EngineLifecycleTest, aNotePlaysTheInstrumentsToneScaledByLevelMuteAndMasterVolume) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    startAndLoad();
    EXPECT_EQ(h.statusMessage.get(), "Running – output: Studio");
    ASSERT_EQ(h.slot(0).status.get(), SlotStatus::running());
    EXPECT_EQ(h.slot(0).loadedName.get(), "Acme: Piano");

    float full = playA4();
    EXPECT_GT(full, 0.05f);
    EXPECT_NEAR(frequencyOfOutput(), 440.0, 4.4);

    h.slot(0).setGainDb(-6.0206f);
    // The first cycle lets the new gain settle; the peak is then taken from the second cycle's
    // block.
    audio.runCycle(256);
    audio.runCycle(256);
    EXPECT_NEAR(peak(audio.outputLeft()), full * 0.5f, full * 0.05f);

    h.slot(0).setGainDb(0);
    h.setMasterVolume(0.4f);
    audio.runCycle(256);
    audio.runCycle(256);
    // The first peak was taken at the default master volume of 0.8, so 0.4 should halve it.
    EXPECT_NEAR(peak(audio.outputLeft()), full * 0.4f / 0.8f, full * 0.05f);
}

TEST_F(EngineLifecycleTest, stopAndStartBringTheInstrumentBackWithItsSound) {
    auto& h = make();
    h.slot(2).setPluginID(idOf(piano));
    startAndLoad();
    ASSERT_NE(sineIn(2), nullptr);
    // These values are set on the live instrument alone. Stop therefore has to read its state back
    // and write it to slot-3.plist, or the next load could not restore them.
    sineIn(2)->setLevel(0.2);
    sineIn(2)->setTuning(-1200);

    h.stop();
    EXPECT_EQ(h.statusMessage.get(), "Stopped");
    EXPECT_EQ(h.slot(2).status.get(), SlotStatus::idle());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "slot-3.plist"));

    startAndLoad();
    ASSERT_NE(sineIn(2), nullptr);
    EXPECT_DOUBLE_EQ(sineIn(2)->level(), 0.2);
    EXPECT_DOUBLE_EQ(sineIn(2)->tuning(), -1200);

    // And across a restart of the program.
    h.quit();
    // The plug-in is not chosen again here, so the new host has to take both the choice and the
    // sound from what the old one saved.
    auto& again = make();
    startAndLoad();
    ASSERT_NE(sineIn(2), nullptr);
    EXPECT_DOUBLE_EQ(sineIn(2)->level(), 0.2);
    EXPECT_EQ(&again, host.get());
}

TEST_F(EngineLifecycleTest, startingTwiceAndStoppingWhileStoppedDoNothing) {
    auto& h = make();
    h.stop();
    // Had the stop done anything, the message would be "Stopped".
    EXPECT_EQ(h.statusMessage.get(), "");
    h.start();
    h.start();
    EXPECT_EQ(audio.startCalls, 1);
    h.stop();
    // A marker text: a second stop that wrote "Stopped" again would otherwise go unnoticed.
    h.statusMessage.set("kept");
    h.stop();
    EXPECT_EQ(h.statusMessage.get(), "kept");
}

TEST_F(EngineLifecycleTest, withoutAnOutputDeviceStartOnlySaysSo) {
    audio.removeDevice(7);
    auto& h = make();
    // 0 stands for no selected output.
    EXPECT_EQ(h.selectedOutputID.get(), 0u);
    h.start();
    EXPECT_EQ(h.statusMessage.get(), "Choose an output device");
    EXPECT_FALSE(h.isRunning.get());
    // Start gives up before it touches the audio system.
    EXPECT_EQ(audio.bindCalls, 0);
}

TEST_F(EngineLifecycleTest, aFailingStartReportsTheReasonAndStaysStopped) {
    audio.startFailure = "the JACK audio server is not running";
    auto& h = make();
    h.start();
    EXPECT_EQ(h.statusMessage.get(), "Couldn't start audio: the JACK audio server is not running");
    EXPECT_FALSE(h.isRunning.get());
    // A failed start must not leave an engine behind.
    EXPECT_EQ(h.engine(), nullptr);
}

TEST_F(EngineLifecycleTest,
       bufferSizesFollowTheDeviceRangeAndTheLatencyTextTellsWhatTheDeviceUses) {
    audio.device(7)->bufferFrameSizeRange = BufferSizeRange{128, 4096};
    auto& h = make();
    // 256 frames / 48000 Hz = 5.33 ms, the default before any choice is made.
    EXPECT_EQ(h.latencyText(), "≈ 5.3 ms at 48.0 kHz");
    h.setBufferSize(64);
    // 64 lies below the device's minimum of 128 and is raised to it. The latency then counts the
    // real 128 frames (2.67 ms), while the preference keeps the 64 that was asked for.
    EXPECT_EQ(audio.device(7)->bufferFrameSize, 128u);
    EXPECT_EQ(h.latencyText(), "≈ 2.7 ms at 48.0 kHz (device set 128)");
    EXPECT_EQ(prefs.integer("buffer"), 64);

    Lang::setPolishForTesting(true);
    EXPECT_EQ(h.latencyText(), "≈ 2,7 ms przy 48,0 kHz (urządzenie ustawiło 128)");
    // The language setting is global, so it is put back for the tests that follow.
    Lang::setPolishForTesting(false);
}

TEST_F(EngineLifecycleTest, anUnreadableRangeSetsTheRequestedSizeUnchangedAndARefusalIsLogged) {
    auto& h = make();
    // No range is assigned to the device here, unlike in the case above, so the request goes
    // through without clamping.
    h.setBufferSize(1024);
    EXPECT_EQ(audio.device(7)->bufferFrameSize, 1024u);
    // From here on the device refuses new sizes and stays at 1024. The text must follow the
    // device, 1024 / 48000 = 21.3 ms, and not the requested 32.
    audio.device(7)->bufferSetStatus = -77;
    h.setBufferSize(32);
    EXPECT_TRUE(logged("Urządzenie nie przyjęło bufora 32, błąd -77"));
    EXPECT_EQ(h.latencyText(), "≈ 21.3 ms at 48.0 kHz (device set 1024)");
}

TEST_F(EngineLifecycleTest, aBufferSizeTheServerAppliesLateStillReachesTheLatencyText) {
    auto& h = make();
    h.setBufferSize(256);
    h.start();
    audio.device(7)->bufferFrameSize = 1024; // the server has not applied the request yet
    std::string shown = h.latencyText();
    // Reads the text again on each change signal, as a view would. The check on shown fails if the
    // host ignores the echo without signalling.
    auto subscription = h.changed.connect([&] { shown = h.latencyText(); });
    loop.advance(0.3);
    audio.device(7)->bufferFrameSize = 256;
    audio.triggerConfigurationChange(); // an echo of the start: no restart
    EXPECT_EQ(shown, "≈ 5.3 ms at 48.0 kHz");
    // Long enough for a restart to happen if one had been scheduled by mistake.
    loop.advance(2.0);
    EXPECT_EQ(audio.startCalls, 1);
}

TEST_F(EngineLifecycleTest,
       aConnectionDroppedRightAfterStartIsNoEchoAndTheEngineRestartsOnTheNewOne) {
    // PipeWire drops Tessiro's client when a linked keyboard goes away, and answers a new
    // client at once: within the start's echo window.
    midi.scriptedSources = {{{31, std::string("Keys")}, 0}};
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    startAndLoad();
    // Still inside the time in which an ordinary configuration change is taken for an echo of the
    // start.
    loop.advance(0.4);
    midi.scriptedSources.clear();
    midi.triggerSetupChange();
    audio.dropConnection();
    // Longer than the half second the host waits before it restarts.
    loop.advance(0.6);
    EXPECT_EQ(audio.startCalls, 2);
    EXPECT_TRUE(logged("Zmiana konfiguracji audio – restart"));
    loop.runPending();
    ASSERT_TRUE(h.isRunning.get());
    ASSERT_TRUE(audio.isStarted());
    // The restart has to bring the instrument back as well, not just the audio stream.
    EXPECT_GT(playA4(), 0.05f);

    // Changes on the new connection right after its start are its echo again.
    audio.triggerConfigurationChange();
    loop.advance(2.0);
    EXPECT_EQ(audio.startCalls, 2);
}

TEST_F(EngineLifecycleTest, withoutAServerNoBufferSizeIsRequestedNorARefusalLogged) {
    auto& h = make();
    audio.unreachable = "the audio server (JACK or PipeWire) is not running";
    // Would produce the refusal line if the size were requested after all.
    audio.device(7)->bufferSetStatus = 17;
    h.setBufferSize(128);
    EXPECT_TRUE(audio.bufferSets.empty());
    EXPECT_FALSE(logged("Urządzenie nie przyjęło bufora 128, błąd 17"));
    EXPECT_EQ(prefs.integer("buffer"), 128);
}

TEST_F(EngineLifecycleTest, configurationChangesRightAfterStartAreIgnoredAndABurstGivesOneRestart) {
    auto& h = make();
    h.start();
    loop.advance(1.0);
    audio.triggerConfigurationChange();
    // The change came 1 s after the start, inside the guard. The wait shows that it was dropped
    // and not merely postponed.
    loop.advance(2.0);
    EXPECT_EQ(audio.startCalls, 1);

    loop.advance(2.0); // 5 s after start
    // Each change starts the half-second wait anew. Counted from the start, they come at 5.0, 5.2
    // and 5.4 s, so the restart is due at 5.9 s. The checks below fall at 5.89 and 5.91 s.
    for (int i = 0; i < 3; ++i) {
        audio.triggerConfigurationChange();
        loop.advance(0.2);
    }
    EXPECT_EQ(audio.startCalls, 1);
    loop.advance(0.29);
    EXPECT_EQ(audio.startCalls, 1);
    loop.advance(0.02); // 0.5 s after the third
    EXPECT_EQ(audio.startCalls, 2);
    EXPECT_TRUE(logged("Zmiana konfiguracji audio – restart"));
    EXPECT_TRUE(h.isRunning.get());
}

TEST_F(EngineLifecycleTest, theFifthRestartWithinTenSecondsStopsTheHost) {
    auto& h = make();
    h.start();
    loop.advance(2.0);
    // Each round takes 2.1 s, so the restarts fall at about 2.5, 4.6, 6.7 and 8.8 s. The fifth
    // would come at 10.9 s, 8.4 s after the first and so within the ten seconds.
    for (int i = 0; i < 4; ++i) {
        audio.triggerConfigurationChange();
        loop.advance(0.6);
        loop.advance(1.5); // past the guard after each restart
    }
    // The start by hand plus four restarts.
    EXPECT_EQ(audio.startCalls, 5);
    audio.triggerConfigurationChange();
    loop.advance(0.6);
    EXPECT_FALSE(h.isRunning.get());
    EXPECT_EQ(h.statusMessage.get(), "The audio device changed its configuration – click Start");
    EXPECT_TRUE(logged("Zmiana konfiguracji audio – zbyt często, zatrzymuję"));

    // A manual start works and the count begins anew.
    h.start();
    loop.advance(2.0);
    audio.triggerConfigurationChange();
    loop.advance(0.6);
    EXPECT_TRUE(h.isRunning.get());
}

namespace {

// Fixture for the level meters. Its instrument puts out one constant value v, for which a meter
// should show (20 * log10(v) + 60) / 60.
class Meters : public EngineLifecycleTest {
protected:
    // Registers the instrument before a test calls make(), so that it is in the list. The pointer
    // is filled in when the instrument is loaded and is null until then.
    Meters() { addConstantInstrument(loud, 0.99f, constant); }
    // One meter tick after one cycle whose taps have been delivered.
    void tick() {
        audio.runCycle(256);
        host->engine()->waitForTaps();
        // Meters update 15 times a second. The tiny extra keeps rounding from leaving the timer
        // just short of due.
        loop.advance(1.0 / 15 + 1e-9);
    }
    PluginComponent loud = component(0x4C4F5544, "Acme", "Loud");
    ConstantInstrument* constant = nullptr;
};

} // namespace

TEST_F(Meters, aClippingPeakLightsClipForOneAndAHalfSecondsAndSilenceFallsToZeroInThirteenTicks) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(loud));
    startAndLoad();
    ASSERT_NE(constant, nullptr);
    auto& m = h.slot(0).meter;
    tick();
    EXPECT_TRUE(m.clipping.get());
    // 0.99 is -0.087 dB, and (60 - 0.087) / 60 = 0.9985. The clip light therefore comes on
    // slightly below full scale.
    EXPECT_NEAR(m.level.get(), 0.9985f, 0.0002f);

    constant->setValue(0);
    for (int k = 1; k <= 12; ++k) {
        tick();
        EXPECT_GT(m.level.get(), 0.0f) << k;
    }
    tick();
    EXPECT_EQ(m.level.get(), 0.0f);
    // Clip stays lit for 1.5 s, which is 22.5 ticks: tick 22 comes at 1.47 s and still shows it,
    // tick 23 at 1.53 s does not.
    for (int k = 14; k <= 22; ++k)
        tick();
    EXPECT_TRUE(m.clipping.get());
    tick();
    EXPECT_FALSE(m.clipping.get());
}

TEST_F(Meters, aMutedSlotsMeterFallsAsForSilenceAndUnloadResetsIt) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(loud));
    startAndLoad();
    constant->setValue(0.5f);
    tick();
    float level = h.slot(0).meter.level.get();
    // 0.5 is -6.02 dB, which gives about 0.90.
    EXPECT_NEAR(level, (20 * std::log10(0.5f) + 60) / 60, 0.001f);
    // The instrument goes on putting out 0.5, so the fall shows that the meter measures behind the
    // mute.
    h.slot(0).setMuted(true);
    for (int k = 0; k < 13; ++k)
        tick();
    EXPECT_EQ(h.slot(0).meter.level.get(), 0.0f);
    h.slot(0).setMuted(false);
    tick();
    // The meter falls step by step but rises within a single tick.
    EXPECT_GT(h.slot(0).meter.level.get(), 0.5f);
    h.slot(0).setPluginID("");
    // Read without another tick, so the unload itself has to reset the meter.
    EXPECT_EQ(h.slot(0).meter.level.get(), 0.0f);
    EXPECT_FALSE(h.slot(0).meter.clipping.get());
}

TEST_F(Meters, aSlotsMeterShowsTheLoudestBlockAtTheNextTickEvenWhenQuieterOnesFollow) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(loud));
    startAndLoad();
    constant->setValue(0.5f);
    // tick() is not used here, because both blocks must fall between the same two meter updates.
    // Showing the last block, 0.1 or -20 dB, would give 0.67 instead of 0.90.
    audio.runCycle(256);
    constant->setValue(0.1f);
    audio.runCycle(256); // no wait for any other thread: the render thread keeps the peak
    loop.advance(1.0 / 15 + 1e-9);
    EXPECT_NEAR(h.slot(0).meter.level.get(), (20 * std::log10(0.5f) + 60) / 60, 0.001f);
    EXPECT_FALSE(h.slot(0).meter.clipping.get());
}

TEST_F(EngineLifecycleTest, withoutAnAudioServerTheLinesSaySoAndStartWorksOnceItIsBack) {
    // With the server away, the device list cannot be read and the MIDI client cannot be made
    // either.
    audio.removeDevice(7);
    audio.deviceListFails = true;
    audio.unreachable = "the JACK audio server is not running";
    midi.clientStatus = 17;
    midi.statusWords = "the JACK audio server is not running";
    midi.scriptedSources = {{{31, std::string("Keys")}, 0}};
    auto& h = make();
    EXPECT_EQ(h.statusMessage.get(),
              "MIDI error (client): 17 (the JACK audio server is not running)");
    h.start();
    // No device is known here either, but Start names the missing server instead of asking for an
    // output device.
    EXPECT_EQ(h.statusMessage.get(), "Couldn't start audio: the JACK audio server is not running");

    // The server is back: Start finds the device and sets MIDI up, without a new host.
    audio.deviceListFails = false;
    audio.unreachable.clear();
    audio.addDevice(studioDevice());
    midi.clientStatus = 0;
    h.slot(0).setPluginID(idOf(piano));
    startAndLoad();
    EXPECT_EQ(h.statusMessage.get(), "Running – output: Studio");
    ASSERT_EQ(midi.connections.size(), 1u);
    // Uses the connection's own tag, so the note arrives as if from the newly connected source.
    audio.runCycle(64, {{0, midi.connections[0].tag, 0x90, 60, 100}});
    EXPECT_EQ(sineIn(0)->receivedMidi().size(), 1u);
}

TEST_F(EngineLifecycleTest, anAudioSystemThatGoesAwayRightAfterStartIsNotIgnored) {
    auto& h = make();
    h.start();
    // Inside the guard after a start, where a change is normally ignored.
    loop.advance(0.5);
    audio.unreachable = "the JACK audio server is not running";
    // Makes the restart attempt fail, so its reason ends up in the status line.
    audio.startFailure = "the JACK audio server is not running";
    audio.triggerConfigurationChange();
    loop.advance(0.6);
    EXPECT_FALSE(h.isRunning.get());
    EXPECT_EQ(h.statusMessage.get(), "Couldn't start audio: the JACK audio server is not running");
}

TEST_F(EngineLifecycleTest, anAudioSystemThatCannotStopInTimeIsReportedAndTheHostStillStops) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    startAndLoad();
    audio.stopFailure = "the JACK audio server does not answer";
    h.stop();
    EXPECT_FALSE(h.isRunning.get());
    // The reason takes the place of "Stopped", though the host counts as stopped all the same.
    EXPECT_EQ(h.statusMessage.get(), "Couldn't stop audio: the JACK audio server does not answer");

    audio.stopFailure.reset();
    // The failed stop must leave nothing behind that keeps the same host from starting and
    // rendering again.
    startAndLoad();
    EXPECT_TRUE(h.isRunning.get());
    EXPECT_TRUE(audio.runCycle(64));
}
