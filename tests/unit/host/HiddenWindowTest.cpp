/*
 * Checks what the host's main thread still does while the window is hidden, and how often incoming
 * MIDI may wake it. The tests play both sides by hand: audio.runCycle stands for the render
 * thread, and loop.runPending or loop.advance then lets the main thread take what the cycle left.
 * The order matters, since nothing shows on the host until the loop has run. Trace lines collected
 * in lines tell when a message was taken, so they are cleared just before the message under test.
 */
#include "audio/AudioEngine.h"
#include "host/EngineLifecycle.h"
#include "setups/SetupFormat.h"
#include "setups/SetupStore.h"
#include "unit/support/HostFixture.h"

#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// The host with its window hidden: no tick runs, and what the render thread leaves for the
// main thread is taken when a cycle brought MIDI (with the window showing too, before the tick).
class HiddenWindow : public HostFixture {
protected:
    // Member initialisers run before this body, so loud already holds its component and constant
    // is null. The pointer is filled once a slot has loaded the instrument, which is why a test
    // checks it after startAndLoad.
    HiddenWindow() { addConstantInstrument(loud, 0.99f, constant); }

    EngineLifecycle& lifecycle() { return host->lifecycle(); }

    // Places count from 0, so place 2 shows as "Setup 3". The names are read again from disk
    // because the file is written after the host was made and had listed its setups. A failed
    // ASSERT leaves only this helper, not the calling test.
    void writeNamed(int place, std::string name, const std::string& pluginID) {
        SlotConfig c;
        c.pluginID = pluginID;
        SetupFile f{std::move(name), {{c, std::nullopt}}};
        ASSERT_TRUE(writeSetup(dir.path(), place, f));
        host->setupNames.set(loadSetupNames(dir.path()));
    }

    // Finds a piece of text anywhere in a line, for traces whose full wording does not matter to
    // the test.
    bool loggedPart(const std::string& part) const {
        return std::any_of(lines.begin(), lines.end(), [&part](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }

    // Maps a peak to the meter's scale, where -60 dB is 0 and 0 dB is 1. A peak of 0.1 is -20 dB,
    // which gives 40 / 60 = 0.667, and 0.99 gives about 0.9985. Nothing is clamped, so the peak
    // must be above zero.
    static float levelOf(float peak) { return (20 * std::log10(peak) + 60) / 60; }

    PluginComponent loud = component(0x4C4F5544, "Acme", "Loud");
    ConstantInstrument* constant = nullptr;
};

} // namespace

TEST_F(HiddenWindow, theTickRunsOnlyWhileTheHostRunsAndAWindowShowsIt) {
    auto& h = make();
    EXPECT_FALSE(lifecycle().isTicking()) << "stopped";
    startAndLoad();
    EXPECT_TRUE(lifecycle().isTicking());
    lifecycle().setWindowVisible(false);
    EXPECT_FALSE(lifecycle().isTicking());
    lifecycle().setWindowVisible(true);
    EXPECT_TRUE(lifecycle().isTicking());
    h.stop();
    EXPECT_FALSE(lifecycle().isTicking());
    // Hidden while stopped, so the start that follows has to respect a state set before it.
    lifecycle().setWindowVisible(false);
    startAndLoad();
    EXPECT_FALSE(lifecycle().isTicking()) << "started while hidden";
    lifecycle().setWindowVisible(true);
    EXPECT_TRUE(lifecycle().isTicking());

    // A host that no window ever showed (headless) never ticks.
    h.quit();
    // From this assignment on, h refers to a host that is gone. The checks below go through host
    // and lifecycle(), which read the pointer afresh.
    host = std::make_unique<TessiroManager>(
        Platform{loop, clock, prefs, audio, midi, *pluginHost, dialogs, desktop, dir.path(),
                 [this](int s) { exitStatus = s; }, &process, dir / "Recordings"});
    startAndLoad();
    EXPECT_TRUE(host->isRunning.get());
    EXPECT_FALSE(lifecycle().isTicking());
}

TEST_F(HiddenWindow, midiWhileHiddenStillRecallsSetupsLearnsFlashesAndTraces) {
    midi.scriptedSources = {{{55, std::string("Keys")}, 0}};
    auto& h = make();
    writeNamed(0, "One", idOf(piano));
    writeNamed(2, "Three", idOf(organ));
    // Makes setup 1 the active one, so that the later change to place 2 can come only from the
    // program change.
    h.clickSetup(0);
    startAndLoad();
    lifecycle().setWindowVisible(false);
    // Events carry the tag of the connection they came in by, which lets the trace name "Keys" as
    // their source.
    const int tag = midi.connections.at(0).tag;

    h.programChangeSetups().setListen({2, std::nullopt});
    lines.clear();
    audio.runCycle(64, {{0, tag, 0xC1, 2, 0}}); // channel 2, program 2: setup 3
    loop.runPending();
    EXPECT_EQ(h.activeSetup.get(), std::optional<int>(2));
    EXPECT_EQ(h.statusMessage.get(), "Setup 3: Three");

    const ControlTargetRef level1{ControlTarget::slotLevel, 0};
    h.midiLearn().startLearning(level1);
    audio.runCycle(64, {{0, tag, 0xB0, 7, 1}});
    // A stream of MIDI wakes the main thread at most 30 times a second.
    loop.runPending();
    // The program change was taken a moment ago, so this controller message still waits for the
    // rest of the thirtieth of a second.
    EXPECT_TRUE(h.midiLearn().learning.get());
    // The extra nanosecond keeps rounding from leaving the loop just short of the deadline.
    loop.advance(1.0 / 30 + 1e-9);
    EXPECT_FALSE(h.midiLearn().learning.get());
    ASSERT_EQ(h.midiLearn().mappings.get().size(), 1u);

    // Lets the flashes of the earlier messages go out and the wait between wake-ups pass, so the
    // note below is judged by itself.
    loop.advance(0.2);
    lines.clear();
    audio.runCycle(64, {{0, tag, 0x90, 60, 100}});
    EXPECT_TRUE(h.activity.midi.get()) << "the dot lights at once, with no tick";
    EXPECT_TRUE(loggedPart("Keys"));
    loop.advance(0.2);
    // The dot goes out through work on the loop, since no tick is there to do it.
    EXPECT_FALSE(h.activity.midi.get());
    EXPECT_FALSE(lifecycle().isTicking());

    // What the main thread itself queues (a computer key) is taken by the next cycle and then
    // drained without any MIDI from a device.
    lines.clear();
    h.midi().forwardFromKeyboard(0x90, 62, 100);
    audio.runCycle(64);
    // The cycle has taken the key, but the main thread has not yet had a turn to write its trace.
    EXPECT_FALSE(loggedPart("Klawiatura"));
    loop.advance(0.25);
    EXPECT_TRUE(loggedPart("Klawiatura"));
}

TEST_F(HiddenWindow, metersShowTheLevelAsItIsWithinOneTickOfShowing) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(loud));
    startAndLoad();
    ASSERT_NE(constant, nullptr);
    auto& m = h.slot(0).meter;
    audio.runCycle(256);
    loop.advance(1.0 / 15 + 1e-9);
    // The meter must first stand near the top (0.9985 for a peak of 0.99), or a stale level could
    // not be told from a fresh one later.
    EXPECT_GT(m.level.get(), 0.99f);

    lifecycle().setWindowVisible(false);
    constant->setValue(0.1f);
    // At 48 kHz this is 50 * 256 / 48000, about 0.27 s of the quieter sound rendered while hidden.
    for (int i = 0; i < 50; ++i)
        audio.runCycle(256);
    loop.advance(2.0);
    EXPECT_GT(m.level.get(), 0.99f) << "nothing moves the meter while hidden";

    lifecycle().setWindowVisible(true);
    audio.runCycle(256);
    loop.advance(1.0 / 15 + 1e-9);
    // The expected level is 0.667. A peak kept from the loud blocks, or a slow fall from 0.9985,
    // would lie well outside the tolerance.
    EXPECT_NEAR(m.level.get(), levelOf(0.1f), 0.001f)
        << "neither the loud blocks before nor a fall from the old level";
}

TEST_F(HiddenWindow, aSecondPanicWhileHiddenResetsWhatSoundsByTheLevelSinceTheFirst) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(loud)); // ignores the panic and sounds on
    h.slot(1).setPluginID(idOf(piano));
    startAndLoad();
    ASSERT_NE(sineIn(1), nullptr);
    lifecycle().setWindowVisible(false);
    // The stored levels are set to the reverse of what sounds: slot 0 is loud but reads 0, slot 1
    // is silent but reads 0.5. A second panic that trusted them would reset the piano and leave
    // the loud instrument alone.
    h.slot(0).meter.level.set(0.0f); // as the meters stood when the window hid
    h.slot(1).meter.level.set(0.5f);

    h.panic();
    // This cycle renders the sound that the second panic judges by. Without it there would be no
    // level measured since the first.
    audio.runCycle(64);
    clock.advance(1.0);
    h.panic();
    EXPECT_EQ(constant->resets(), 1);
    EXPECT_EQ(sineIn(1)->resets(), 0);
}

TEST_F(HiddenWindow,
       withTheWindowShowingMidiShowsBeforeTheTickAndAStreamWakesAtMost30TimesASecond) {
    midi.scriptedSources = {{{55, std::string("Keys")}, 0}};
    make();
    startAndLoad();
    ASSERT_TRUE(lifecycle().isTicking());
    const int tag = midi.connections.at(0).tag;
    loop.advance(0.01); // between two ticks

    lines.clear();
    audio.runCycle(64, {{0, tag, 0x90, 60, 100}});
    loop.runPending();
    EXPECT_TRUE(loggedPart("Keys")) << "not held back for the tick";

    lines.clear();
    // Only 0.01 s has passed since the first message was taken, so the release has to wait. The
    // advance further down adds 1/30 - 0.01, which completes the thirtieth.
    loop.advance(0.01);
    audio.runCycle(64, {{0, tag, 0x80, 60, 0}});
    loop.runPending();
    EXPECT_FALSE(loggedPart("Keys")) << "a thirtieth of a second has not passed";
    loop.advance(1.0 / 30 - 0.01 + 1e-9);
    EXPECT_TRUE(loggedPart("Keys"));
}

TEST_F(HiddenWindow,
       aDenseStreamWithTheWindowShowingDrainsNoMoreThanTheTickDidAndWithinAThirtiethOfASecond) {
    midi.scriptedSources = {{{55, std::string("Keys")}, 0}};
    make();
    startAndLoad();
    const int tag = midi.connections.at(0).tag;
    int drains = 0;
    // since is the time of the oldest message not yet taken, or -1 when none waits.
    double longestWait = 0, since = -1;
    for (int step = 0; step < 200; ++step) { // a message every 5 ms for a second
        lines.clear();
        // The modulo keeps the value within the seven bits of a MIDI data byte.
        audio.runCycle(64, {{0, tag, 0xB0, 1, std::uint8_t(step % 128)}});
        if (since < 0) since = loop.now();
        loop.advance(0.005);
        if (!lines.empty()) {
            ++drains;
            longestWait = std::max(longestWait, loop.now() - since);
            since = -1;
        }
    }
    // Thirty wake-ups fit in the second, and one more is allowed for the first message, which need
    // not wait.
    EXPECT_LE(drains, 31);
    // Waiting is noticed only at the end of a 5 ms step, so the limit allows for one step and a
    // millisecond over.
    EXPECT_LE(longestWait, 1.0 / 30 + 0.006);
    EXPECT_LE(audio.renderedMidiCalls, 31) << "each call wakes the main thread";
}
