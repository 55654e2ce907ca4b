/*
 * Runs the host with LV2 instruments on simulated audio, where sound exists only for the cycles a
 * test runs itself. Instruments are chosen by catalogue id and made on worker threads, so a test
 * pumps the main loop until the slots have settled before it plays. The sound is then judged by
 * pitch, level or control values, across stops, new hosts, damaged states and setup changes. An
 * instance pointer belongs to its slot and has to be fetched again after a restart.
 */
#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2World.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "setups/SetupFormat.h"
#include "setups/SetupStore.h"
#include "unit/support/HostFixture.h"
#include "util/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include <chrono>
#include <cmath>
#include <thread>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// The host on a simulated device with real LV2 instruments.
class HostLv2 : public HostFixture {
protected:
    // This plug-in host is shared between tests, so one that changes its settings has to put them
    // back.
    HostLv2() { pluginHost = &sharedHost(); }

    // Needs a host from make(). An unknown uri records a failure but does not end the test; the
    // empty id is returned.
    std::string idOfUri(const std::string& uri) {
        for (const auto& p : host->plugins.get()) {
            if (p.componentDescription.uri == uri) return p.id;
        }
        ADD_FAILURE() << uri << " is not in the catalogue";
        return {};
    }

    // Instantiation runs on a worker thread; wait (bounded) for every slot to settle.
    void startAndWait() {
        host->start();
        // Running out of time is not reported here: the callers find out when they look at the
        // slot or its instance.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            loop.runPending();
            bool loading = false;
            for (auto& s : host->slots())
                loading |= s->status.get() == SlotStatus::loading();
            if (!loading || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Null if the slot is empty or holds another kind of instance.
    Lv2Instance* lv2In(int slot) {
        return dynamic_cast<Lv2Instance*>(host->slot(slot).unit().get());
    }

    // Sends one note-on or note-off and returns the left channel from that cycle onwards. The
    // length is rounded down to whole cycles plus the first: 0.5 s is 93.75 cycles, so 94 run and
    // give 24064 frames. A note stays held until a call with release set.
    std::vector<float> play(int note, double seconds, bool release = false) {
        std::vector<float> out;
        audio.runCycle(256, {{0, 1, std::uint8_t(release ? 0x80 : 0x90), std::uint8_t(note),
                              std::uint8_t(release ? 0 : 100)}});
        out.insert(out.end(), audio.outputLeft().begin(), audio.outputLeft().end());
        for (int i = 0; i < int(seconds * 48000 / 256); ++i) {
            audio.runCycle(256);
            out.insert(out.end(), audio.outputLeft().begin(), audio.outputLeft().end());
        }
        return out;
    }
};

} // namespace

TEST_F(HostLv2, mdaEPianoAndTheTestSynthPlayInTuneAndDecayAfterRelease) {
    auto& h = make();
    for (const char* uri : {ePianoUri, testSynthUri}) {
        SCOPED_TRACE(uri);
        h.slot(0).setPluginID(idOfUri(uri));
        // Only the first instrument is there at the start. The second replaces it while the host
        // runs, so the loop below gives it up to a second to load.
        if (!h.isRunning) startAndWait();
        for (int i = 0; i < 50 && h.slot(0).status.get() == SlotStatus::loading(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            loop.runPending();
        }
        ASSERT_EQ(h.slot(0).status.get(), SlotStatus::running()) << h.slot(0).status.get().text;
        auto sound = play(57, 0.5); // A3
        // Measuring begins 0.1 s in, past the attack. The 1 % allowed is about 2.2 Hz at 220 Hz,
        // far less than a semitone, which is about 13 Hz.
        double f = fundamentalFrequency(sound, 4800, 8192, 48000);
        EXPECT_NEAR(f, noteFrequency(57), noteFrequency(57) * 0.01);
        auto tail = play(57, 3.0, true);
        // The last 0.1 s of the release must be under a hundredth of the held level, that is 40 dB
        // down.
        EXPECT_LT(rms(tail, tail.size() - 4800, tail.size()), rms(sound, 4800, 9600) * 0.01);
    }
}

TEST_F(HostLv2, aChangedSoundSurvivesStopStartAndARestartOfTheProgram) {
    auto& h = make();
    h.slot(1).setPluginID(idOfUri(testSynthUri));
    h.slot(1).setChannel(0);
    startAndWait();
    ASSERT_NE(lv2In(1), nullptr);
    auto defaultSound = play(69, 0.3);
    // The note is released and fades out, so that it does not mix into the next measurement.
    play(69, 1.5, true);
    ASSERT_TRUE(lv2In(1)->setControlValue("waveform", 1));
    ASSERT_TRUE(lv2In(1)->setControlValue("level", 0.25f));
    audio.runCycle(256);
    auto changed = play(69, 0.3);
    play(69, 1.5, true);

    h.stop();
    startAndWait();
    ASSERT_NE(lv2In(1), nullptr);
    EXPECT_EQ(lv2In(1)->controlValue("waveform"), 1.0f);
    EXPECT_EQ(lv2In(1)->controlValue("level"), 0.25f);
    auto afterRestart = play(69, 0.3);
    // Two silent recordings would also agree with each other, so the changed sound must be
    // audible, and further down it must differ from the default one.
    ASSERT_GT(rms(changed, 4800, 9600), 0.01);
    EXPECT_NEAR(rms(afterRestart, 4800, 9600), rms(changed, 4800, 9600), 0.01);
    EXPECT_GT(std::fabs(rms(changed, 4800, 9600) - rms(defaultSound, 4800, 9600)), 0.01);

    // The second host shares only what the first one stored, so the waveform has to come from
    // there.
    h.quit();
    make();
    startAndWait();
    ASSERT_NE(lv2In(1), nullptr);
    EXPECT_EQ(lv2In(1)->controlValue("waveform"), 1.0f);
}

TEST_F(HostLv2, aStateOfAnotherPluginOrADamagedOneLeavesTheDefaultSound) {
    auto& h = make();
    h.slot(0).setPluginID(idOfUri(testSynthUri));
    startAndWait();
    auto defaultLevel = lv2In(0)->controlValue("level");
    h.stop();
    // Three ways to be unusable: a state naming another plug-in, one naming the right plug-in with
    // text that does not parse, and one with neither key. The instrument must load each time all
    // the same.
    for (const auto& state :
         {PlistDictionary{{"lv2uri", ePianoUri}, {"lv2state", "garbage"}},
          PlistDictionary{{"lv2uri", testSynthUri}, {"lv2state", "@prefix broken"}},
          PlistDictionary{{"something", 1}}}) {
        h.slot(0).setSavedState(state);
        startAndWait();
        ASSERT_NE(lv2In(0), nullptr);
        EXPECT_EQ(lv2In(0)->controlValue("level"), defaultLevel);
        h.stop();
    }
}

TEST_F(HostLv2, aSoundChangeKeepsTheSlotPlayingWhileAnotherSlotHoldsThePlugInWorld) {
    auto& h = make();
    h.slot(0).setPluginID(idOfUri(testSynthUri));
    startAndWait();
    ASSERT_TRUE(lv2In(0));
    // The setup names the plug-ins already in the slots, so recalling it changes sounds and needs
    // no new instrument.
    SetupFile setup{"Same synth", {}};
    for (auto& s : h.slots())
        setup.slots.push_back({s->config(), s->unit() ? s->unit()->fullState() : std::nullopt});
    std::filesystem::create_directories(setupFolder(dir.path()));
    ASSERT_TRUE(writeFileAtomically(setupFile(dir.path(), 0), encodeSetupFile(setup)));
    play(69, 0.1); // a held note: every cycle of a playing slot has sound

    std::atomic<bool> holding{false}, done{false};
    std::atomic<int> silentWhileHeld{0}, cyclesWhileHeld{0};
    // From here until the join this thread alone runs the cycles, as a sound card would during the
    // switch.
    std::thread renderThread([&] {
        while (!done.load()) {
            audio.runCycle(256);
            // Cycles outside the hold are not counted, so the result speaks only of the time when
            // the lock was taken.
            if (!holding.load()) continue;
            ++cyclesWhileHeld;
            const auto& out = audio.outputLeft();
            if (std::all_of(out.begin(), out.end(), [](float v) { return v == 0; }))
                ++silentWhileHeld;
        }
    });
    // Another slot's instantiation may hold the plug-in world for half a second: here, for
    // thousands of cycles, long after the setup switch has begun.
    std::mutex& world = lv2In(0)->world()->mutex();
    std::thread instantiating([&] {
        std::lock_guard lock(world);
        holding.store(true);
        // The hold lasts for a number of cycles, not a time: 5000 of 256 frames are almost 27 s of
        // audio, rendered as fast as the machine can. It ends without help from the main thread,
        // so a switch that waits for the lock still gets it.
        while (cyclesWhileHeld.load() < 5000)
            std::this_thread::yield();
        holding.store(false);
    });
    // The switch must begin with the lock already taken, otherwise it could be over before the
    // hold.
    while (!holding.load())
        std::this_thread::yield();
    h.loadSetup(0);
    // This join comes first because the holder needs the render thread to keep counting; ending
    // that one earlier could leave the holder spinning forever.
    instantiating.join();
    done.store(true);
    renderThread.join();
    EXPECT_EQ(silentWhileHeld.load(), 0);
}

TEST_F(HostLv2, aSamplerSetupSavedInOneDataFolderFindsItsSampleInACopyOfItElsewhere) {
    TempFolder samples, elsewhere;
    const std::string sample = (samples / "a440.wav").string();
    writeSineWav(sample, 440, 1.0);
    std::filesystem::path before;
    {
        std::lock_guard lock(sharedHost().world()->mutex());
        before = sharedHost().world()->dataFolder();
    }
    auto setDataFolder = [](const std::filesystem::path& folder) {
        sharedHost().setDataFolder(folder); // as the application does for its state folder
    };
    setDataFolder(dir.path());
    std::optional<PlistDictionary> playing;
    {
        auto given = createInstance(samplerUri);
        openEditor(*given);
        ASSERT_TRUE(given->editor()->setFileParameter(samplerFileUri, sample));
        // The state is taken only once the sample can be heard, so that it describes a loaded
        // file.
        ASSERT_TRUE(renderUntil(*given, [&] { return soundsMiddleC(*given); }));
        playing = given->fullState();
    }
    auto& h = make();
    h.slot(0).setPluginID(idOfUri(samplerUri));
    h.slot(0).setChannel(0);
    h.slot(0).setSavedState(playing);
    startAndWait();
    ASSERT_NE(lv2In(0), nullptr);
    h.saveSelectedSetup();
    // The first host has to be gone before its folder is emptied, and the folder is copied before
    // that.
    h.quit();
    host.reset();

    // Another computer: the whole data folder copied, the sample and the old folder gone.
    std::filesystem::copy(dir.path(), elsewhere.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(samples.path());
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        std::filesystem::remove_all(entry.path());
    setDataFolder(elsewhere.path());
    // Everything but the folders is the fixture's own, including the preferences, so the slot
    // still has its old state with the path of the deleted sample.
    Platform platform{loop,
                      clock,
                      prefs,
                      audio,
                      midi,
                      *pluginHost,
                      dialogs,
                      desktop,
                      elsewhere.path(),
                      [this](int s) { exitStatus = s; },
                      &process,
                      elsewhere / "Recordings"};
    host = std::make_unique<TessiroManager>(platform);
    startAndWait();
    ASSERT_NE(lv2In(0), nullptr);
    // This silence shows that the sound heard later comes from the recalled setup and not from the
    // slot's own state.
    EXPECT_FALSE(soundsMiddleC(*lv2In(0))) << "the slot's own state names the sample that is gone";
    host->clickSetup(0);
    for (int i = 0; i < 8; ++i) { // the same plug-in: the sound changes between cycles
        audio.runCycle(256);
        loop.runPending();
    }
    ASSERT_NE(lv2In(0), nullptr);
    EXPECT_EQ(host->statusMessage.get(), "Setup 1: Setup 1");
    EXPECT_TRUE(soundsMiddleC(*lv2In(0))) << "the sample is found";
    // Note 60 plays the file at its recorded pitch, so the 440 Hz written above identifies the
    // right sample.
    EXPECT_NEAR(pitchOf(*lv2In(0), 60), 440, 3);
    // No instance may be left when the shared plug-in host gets its former folder back for the
    // tests that follow.
    host.reset();
    setDataFolder(before);
}
