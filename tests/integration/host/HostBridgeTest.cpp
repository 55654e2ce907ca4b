/*
 * Runs a host with two plug-ins, a steady one in process and a faulty one in a bridge, and checks
 * that the second one's failures stay its own. Crashes, kills and hangs are set off by MIDI notes
 * or signals; the tests then follow the slot's status and the diagnostic lines until the
 * replacement runs. What the speakers record shows whether the neighbour kept playing and whether
 * the restarted plug-in kept its sound. Slots count from 0 in the code and from 1 in the log, so
 * slot(1) is "Slot 2".
 */
#include "backends/bridge/BridgeInstance.h"
#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"

#include <signal.h>

#include <algorithm>
#include <filesystem>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Slot 1 an ePiano on channel 1, in process; slot 2 the crasher on channel 2, which loads only
// in its own process.
class HostBridge : public HostJackFixture {
protected:
    HostBridge() { plugins = &sharedHost(); }

    void SetUp() override {
        HostJackFixture::SetUp();
        speakers = makeSpeakers();
        keys = makeKeyboard(JackTestClient::uniqueName("keys"));
    }

    // The two plug-ins listen on different channels, so status byte 0x90 plays the ePiano and 0x91
    // the plug-in under test. A failed ASSERT ends this helper only, which is why tests check
    // bridge() next.
    void startWith(const char* secondUri) {
        make();
        usePlugin(0, ePianoUri, 1);
        usePlugin(1, secondUri, 2);
        ASSERT_TRUE(startPlaying(*keys, *speakers, 20));
    }

    BridgeInstance* bridge() { return dynamic_cast<BridgeInstance*>(host->slot(1).unit().get()); }
    SlotStatus status() { return host->slot(1).status.get(); }
    // Counts over all diagnostic lines so far, not just new ones.
    std::size_t linesWith(const std::string& part) {
        auto lines = diagnosticLines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }
    // The crasher's note 69, from slot 2 only, as the speakers hear it.
    double crasherTone() { return toneIn(listen(*speakers, 0.4), 440.0); }
    // The number is the total since the start: the second restart is awaited with 2, as 1 would be
    // met at once by the first. The status is checked too, so that the slot is really playing
    // again.
    bool waitForRestart(std::size_t restarts) {
        return loop().waitUntil(
            [&] {
                return linesWith("Slot 2: wtyczka uruchomiona ponownie") >= restarts &&
                       status() == SlotStatus::running();
            },
            20);
    }
    // The crasher's level, through its sound: 0.5 unless changed.
    void setCrasherLevel(float level) {
        auto state = host->slot(1).unit()->fullState();
        ASSERT_TRUE(state);
        std::string& text = *(*state)[Lv2Instance::stateKey].get<std::string>();
        auto at = text.find("pset:value", text.find("\"level\""));
        ASSERT_NE(at, std::string::npos) << text;
        // Skipping the spaces first finds the number however many there are: in "pset:value 0.5 ;"
        // a level of 0.25 replaces 0.5 by 0.250000. The third-crash check later looks for "0.25"
        // in this text.
        auto begin = text.find_first_not_of(' ', at + 10);
        auto end = text.find_first_of(" ;\n]", begin);
        text.replace(begin, end - begin, std::to_string(level));
        host->slot(1).unit()->setFullState(*state);
    }

    std::unique_ptr<JackTestClient> speakers;
    std::unique_ptr<JackTestClient> keys;
};

} // namespace

TEST_F(HostBridge, aPlugInThatFailsInProcessIsRetriedInItsOwnProcessAndPlays) {
    // The slot is never told to use its own process; the host must get there by itself after the
    // failed attempt.
    startWith(lonerUri);
    EXPECT_TRUE(logged("Slot 2: w procesie się nie udało, próba poza procesem…"));
    EXPECT_TRUE(logged("Slot 2: Tessiro: Test Loner (osobny proces)"));
    ASSERT_TRUE(bridge());
    ASSERT_TRUE(deliverNote(*keys, {0x91, 69, 100}));
    EXPECT_GT(crasherTone(), 0.05);
}

TEST_F(HostBridge, aCrashingPlugInComesBackWithItsSoundWhileItsNeighbourPlaysOnUntilTheThirdCrash) {
    startWith(crasherUri);
    ASSERT_TRUE(bridge());
    setCrasherLevel(0.25);
    ASSERT_TRUE(deliverNote(*keys, {0x91, 69, 100}));
    const double before = crasherTone();
    ASSERT_GT(before, 0.01);
    // The ePiano holds a low note through the crash: every stretch of it must sound.
    ASSERT_TRUE(deliverNote(*keys, {0x90, 45, 110}));

    // Recording starts anew before the crash note is sent, so the frames checked below cover the
    // moment of the crash.
    speakers->restartRecording();
    ASSERT_GE(keys->sendMidi({{0, 0, {0x91, crashNote, 100}}}).frameTime, 0);
    ASSERT_TRUE(loop().waitUntil(
        [&] { return linesWith("Slot 2: wtyczka uległa awarii (sygnał 11 (SIGSEGV))") == 1; }));
    ASSERT_TRUE(waitForRestart(1));
    ASSERT_TRUE(loop().waitUntil([&] { return speakers->recordedFrames() >= 24000; }));
    std::vector<float> through = speakers->recorded(0);
    // The first 24000 frames are checked in 50 stretches of 480, 10 ms each at 48000 frames a
    // second. An average over the whole half second would hide a short dropout. The held note 45
    // is 110 Hz, so each stretch spans a little more than one period.
    for (std::size_t at = 0; at + 480 <= 24000; at += 480) {
        ASSERT_GT(rms(through, at, at + 480), 1e-3) << "the ePiano fell silent at frame " << at;
    }

    // The voice died with its process, so the note has to be played again.
    ASSERT_TRUE(deliverNote(*keys, {0x91, 69, 100}));
    EXPECT_NEAR(crasherTone(), before, toneTolerance) << "restarted without its level";

    // A SIGKILL mid-note is survived the same way; it is the second failure within the minute.
    pid_t pid = bridge()->processId();
    kill(pid, SIGKILL);
    ASSERT_TRUE(loop().waitUntil(
        [&] { return linesWith("Slot 2: wtyczka uległa awarii (sygnał 9 (SIGKILL))") == 1; }));
    // Waiting for the second restart also makes sure that bridge() is not null in the next line.
    ASSERT_TRUE(waitForRestart(2));
    EXPECT_NE(bridge()->processId(), pid);

    // The third within a minute leaves the slot stopped, its sound kept.
    ASSERT_GE(keys->sendMidi({{0, 0, {0x91, crashNote, 100}}}).frameTime, 0);
    ASSERT_TRUE(
        loop().waitUntil([&] { return status() == SlotStatus::failed("Plug-in crashed"); }));
    // The failed slot gives up its instance, so the sound can be read only from the saved state,
    // which must still hold the changed level.
    EXPECT_FALSE(host->slot(1).unit());
    ASSERT_TRUE(host->slot(1).savedState());
    EXPECT_NE(
        host->slot(1).savedState()->at(Lv2Instance::stateKey).get<std::string>()->find("0.25"),
        std::string::npos);
    host->stop();
    // Index 1 is the crashed slot: after the stop its sound must be on disk as well as in memory.
    EXPECT_TRUE(std::filesystem::exists(host->loading().stateFile(1)));
}

TEST_F(HostBridge, aHangingPlugInIsSilencedAndReplacedAfterTwoSecondsWhileTheOthersPlay) {
    startWith(crasherUri);
    ASSERT_TRUE(bridge());
    pid_t pid = bridge()->processId();
    ASSERT_GE(keys->sendMidi({{0, 0, {0x91, hangNote, 100}}}).frameTime, 0);
    // The first late cycle shows that the hang has begun, so the running status below is checked
    // during it and not before.
    ASSERT_TRUE(loop().waitUntil([&] { return bridge()->lateCycles() > 0; }));
    EXPECT_TRUE(status() == SlotStatus::running()) << "ended before two seconds";
    // The ePiano is not held up by its hanging neighbour.
    ASSERT_TRUE(deliverNote(*keys, {0x90, 57, 100}));
    std::vector<float> meanwhile = listen(*speakers, 0.5);
    // Note 57 is 220 Hz, so 1% allows 2.2 Hz either way. The analysis skips the first 4800 frames,
    // the attack, and uses the next 8192, well within the half second recorded.
    EXPECT_NEAR(fundamentalFrequency(meanwhile, 4800, 8192, 48000), noteFrequency(57),
                noteFrequency(57) * 0.01);

    ASSERT_TRUE(loop().waitUntil(
        [&] { return linesWith("Slot 2: wtyczka uległa awarii (nie odpowiada od 2 s)") == 1; }));
    ASSERT_TRUE(waitForRestart(1));
    // A new process id shows that the hanging process was replaced and did not merely recover.
    EXPECT_NE(bridge()->processId(), pid);
    ASSERT_TRUE(deliverNote(*keys, {0x91, 69, 100}));
    EXPECT_GT(crasherTone(), 0.05);
}

TEST_F(HostBridge, quittingLeavesNoBridgeBehind) {
    startWith(lonerUri);
    ASSERT_TRUE(bridge());
    pid_t pid = bridge()->processId();
    // An id of 0 would make the last check probe the test's own process group, which exists.
    ASSERT_GT(pid, 0);
    // Destroying the host must end the bridge and also collect its exit, since a process that has
    // ended but was not waited for still answers signal 0.
    host.reset();
    EXPECT_NE(kill(pid, 0), 0) << "the bridge outlived Tessiro";
}
