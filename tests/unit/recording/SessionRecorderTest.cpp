/*
 * Records sessions through a simulated audio device, clock and main loop, then reads the resulting
 * files back from disk. play renders cycles and moves the clock; stopAndFinish ends the recording,
 * lets the 0.4 s grace pass and runs the loop until the session has closed. The recorder's writer
 * thread works in real time while the clock is simulated, so waits for it use steady_clock
 * deadlines. Recorded lengths may be off by a cycle from the nominal time, but a stem must have
 * exactly as many frames as the mix.
 */
#include "recording/SessionRecorder.h"
#include "audio/AudioEngine.h"
#include "support/WavReader.h"
#include "unit/support/HostFixture.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace tessiro::test {
namespace {

// One cycle lasts 1024 / 48000 s, about 21.3 ms, and serves as the tolerance for lengths and
// onsets.
constexpr std::uint32_t cycleFrames = 1024;
constexpr double rate = 48000;

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename());
    // directory_iterator promises no order, and the callers compare with exact lists.
    std::sort(files.begin(), files.end());
    return files;
}

std::int64_t firstSound(const WavContents& wav) {
    for (std::int64_t f = 0; f < wav.frames(); ++f) {
        if (wav.at(f, 0) != 0.f) return f;
    }
    return -1;
}

// Seconds of the first note-on in a file written by midiFile (format 0, 480 per quarter).
double firstNoteOnSeconds(const std::filesystem::path& path, int bpm) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
    // Skips the 14-byte MThd chunk and the 8 bytes of MTrk tag and length, landing on the first
    // delta.
    std::size_t at = 22;
    std::int64_t tick = 0;
    while (at < d.size()) {
        std::int64_t delta = 0;
        // A set top bit means that another byte follows: 0x87 0x40 becomes 7 × 128 + 64 = 960.
        while (d[at] & 0x80)
            delta = (delta << 7) | (d[at++] & 0x7F);
        delta = (delta << 7) | d[at++];
        tick += delta;
        if (d[at] == 0xFF) {
            // A meta event is FF, type, length and data. The length is read as a single byte, so
            // this works only for track names under 128 bytes.
            at += 3 + d[at + 2];
            continue;
        }
        // At 120 BPM there are 960 ticks a second, so tick 960 gives 1.0. A note-on with velocity
        // 0 means a note-off and is passed over.
        if ((d[at] & 0xF0) == 0x90 && d[at + 2] > 0) return tick / (480.0 * bpm / 60.0);
        // Relies on each event carrying its own status byte; running status would throw the
        // stepping off.
        at += (d[at] & 0xE0) == 0xC0 ? 2 : 3;
    }
    return -1;
}

// Blocks the recorder's writer thread until released, as a disk that stalls does.
class StalledDisk {
public:
    std::function<void()> hook() {
        // The lambda holds a pointer to this object, which must therefore outlive the writes that
        // call it. After release, later calls pass straight through, as nothing sets the flag
        // again.
        return [this] {
            std::unique_lock lock(mutex_);
            stalled_.wait(lock, [this] { return !stalling_; });
        };
    }
    void release() {
        {
            // Changing the flag under the mutex keeps the waiter from missing the wake-up between
            // testing the flag and going to sleep.
            std::lock_guard lock(mutex_);
            stalling_ = false;
        }
        stalled_.notify_all();
    }
    ~StalledDisk() { release(); }

private:
    std::mutex mutex_;
    std::condition_variable stalled_;
    bool stalling_ = true;
};

class RecordingTest : public HostFixture {
protected:
    RecordingTest() { studio(); }

    void studio() {
        // The buffer size is set before the host is made, and slot 0 gets its piano before the
        // start, so each test begins with a running host and one instrument.
        audio.device(7)->bufferFrameSize = cycleFrames;
        make();
        host->slot(0).setPluginID(idOf(piano));
        startAndLoad();
    }

    SessionRecorder& recorder() { return host->recorder(); }

    // Renders the given seconds in cycles, moving the clock along as a device would.
    void play(double seconds, std::vector<MidiInputEvent> firstMidi = {}) {
        // Rounds to whole cycles: 1.0 s is 46.875 cycles, so 47 run and the clock moves by about
        // 1.003 s.
        auto cycles = static_cast<int>(std::lround(seconds * rate / cycleFrames));
        for (int i = 0; i < cycles; ++i) {
            audio.runCycle(cycleFrames, i == 0 ? firstMidi : std::vector<MidiInputEvent>{});
            clock.advance(cycleFrames / rate);
            // Cycles run here as fast as the processor allows, so the loop pauses after every
            // eighth one for the taps to catch up.
            if (i % 8 == 7) host->engine()->waitForTaps();
        }
        host->engine()->waitForTaps();
        loop.runPending(); // MIDI for the recorder, elapsed time
    }

    // Runs the main loop until the session's files are finished (the writer thread posts).
    void waitUntilFinished() {
        // If the deadline passes, the assertion below reports it, but ASSERT_FALSE returns from
        // this helper alone and the calling test carries on.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (recorder().isSessionOpen() && std::chrono::steady_clock::now() < deadline) {
            loop.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(recorder().isSessionOpen()) << "the session was never finished";
    }

    void stopAndFinish() {
        host->toggleRecording();
        // A stopped session stays open for a 0.4 s grace, during which a new recording is refused.
        // Without this step the wait below would run into its deadline.
        loop.advance(0.4);
        waitUntilFinished();
    }

    // Already set while a session is being recorded, so tests may also use it before stopping. It
    // needs at least one session to have begun.
    std::filesystem::path session() const { return *host->recorder().lastSessionFolder.get(); }

    WavContents wav(const std::string& name) {
        auto w = readWav((session() / name).string());
        EXPECT_TRUE(w) << name << " is not a readable WAV file";
        // An unreadable file is recorded as a failure, and the empty contents let the test go on
        // to its other checks.
        return w.value_or(WavContents{});
    }
};

TEST_F(RecordingTest, MixStemsAndMidiShareOneStartAndLength) {
    host->toggleRecording();
    ASSERT_TRUE(recorder().isRecording.get());
    EXPECT_EQ(host->statusMessage.get(), "Recording: " + session().filename().string());
    play(1.0);
    host->midi().forwardFromKeyboard(0x90, 69, 100);
    play(9.0);
    // A slot that starts sounding 10 s in.
    host->slot(1).setPluginID(idOf(organ));
    // The slot has its unit only after the loop has run, so the organ's note must not be sent
    // earlier.
    loop.runPending();
    ASSERT_TRUE(host->slot(1).unit());
    host->midi().forwardFromKeyboard(0x91, 72, 100);
    play(2.0);
    stopAndFinish();

    EXPECT_EQ(filesIn(session()),
              (std::vector<std::filesystem::path>{"1 – Piano.mid", "1 – Piano.wav", "2 – Organ.mid",
                                                  "2 – Organ.wav", "Mix.wav"}));
    WavContents mix = wav("Mix.wav"), pianoStem = wav("1 – Piano.wav"),
                organStem = wav("2 – Organ.wav");
    EXPECT_EQ(mix.channels, 2);
    EXPECT_EQ(mix.sampleRate, 48000);
    EXPECT_EQ(mix.formatTag, 0xFFFE);
    EXPECT_EQ(mix.bitsPerSample, 32);
    // The three play calls round to 47 + 422 + 94 = 563 cycles, or 576,512 frames, 512 more than
    // the nominal 12 s.
    EXPECT_NEAR(double(mix.frames()), 12 * rate, cycleFrames);
    EXPECT_EQ(pianoStem.frames(), mix.frames());
    EXPECT_EQ(organStem.frames(), mix.frames());

    // The stems are the mix's own parts, sample for sample.
    std::int64_t mismatches = 0;
    // The comparison has no tolerance, so a gain or a shift of even one frame on one side shows
    // up. Counting the mismatches yields one failure instead of one per sample.
    for (std::int64_t f = 0; f < mix.frames(); ++f) {
        for (int c = 0; c < 2; ++c)
            mismatches += mix.at(f, c) != pianoStem.at(f, c) + organStem.at(f, c);
    }
    EXPECT_EQ(mismatches, 0);

    // The organ's stem is silent for its first 10 s; each MIDI file's note lines up with its
    // stem's onset within a cycle.
    std::int64_t pianoOnset = firstSound(pianoStem), organOnset = firstSound(organStem);
    EXPECT_NEAR(double(pianoOnset), 1 * rate, cycleFrames);
    EXPECT_GE(organOnset, std::int64_t(10 * rate));
    EXPECT_NEAR(firstNoteOnSeconds(session() / "1 – Piano.mid", 120) * rate, double(pianoOnset),
                cycleFrames);
    EXPECT_NEAR(firstNoteOnSeconds(session() / "2 – Organ.mid", 120) * rate, double(organOnset),
                cycleFrames);
    EXPECT_EQ(host->statusMessage.get(),
              "Saved 0:12 – " + session().filename().string() + " (audio files: 3)");
}

TEST_F(RecordingTest, theMidiFilesCarryTheTransportTempoOnlyWhileSyncIsOn) {
    // The tempo meta event's microseconds per quarter note.
    auto tempoIn = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
        // Searches for the bytes FF 51 03 instead of parsing events. 90 BPM is 666,666.67
        // microseconds per quarter note and the file holds whole ones, hence the small tolerance
        // in the check below.
        for (std::size_t i = 0; i + 5 < d.size(); ++i) {
            if (d[i] == 0xFF && d[i + 1] == 0x51 && d[i + 2] == 3)
                return 60e6 / ((d[i + 3] << 16) | (d[i + 4] << 8) | d[i + 5]);
        }
        return 0.0;
    };
    host->transport().setTempo(90);
    for (bool sync : {false, true}) {
        host->transport().setSyncEnabled(sync);
        loop.runPending();
        host->toggleRecording();
        host->midi().forwardFromKeyboard(0x90, 69, 100);
        play(0.5);
        stopAndFinish();
        EXPECT_NEAR(tempoIn(session() / "1 – Piano.mid"), sync ? 90 : 120, 0.01) << sync;
        loop.advance(1.0); // the next session gets a folder of its own
    }
}

TEST_F(RecordingTest, StoppingTheHostEndsTheRecordingAndKeepsItsFiles) {
    host->toggleRecording();
    play(2.0, {{0, 0, 0x90, 60, 100}});
    host->stop();
    // The recording ends at once with the host, but the files still need the grace and the writer
    // thread before they can be read.
    EXPECT_FALSE(recorder().isRecording.get());
    loop.advance(0.4);
    waitUntilFinished();
    WavContents mix = wav("Mix.wav"), pianoStem = wav("1 – Piano.wav");
    EXPECT_NEAR(double(mix.frames()), 2 * rate, cycleFrames);
    EXPECT_EQ(pianoStem.frames(), mix.frames());
    EXPECT_EQ(host->statusMessage.get(),
              "Saved 0:02 – " + session().filename().string() + " (audio files: 2)");
}

TEST_F(RecordingTest, ADeviceChangeThatRestartsTheEngineEndsTheSessionAtTheRestart) {
    host->toggleRecording();
    play(2.0, {{0, 0, 0x90, 60, 100}});
    audio.triggerConfigurationChange();
    loop.advance(0.6); // the restart waits half a second for the changes to settle
    EXPECT_FALSE(recorder().isRecording.get());
    ASSERT_TRUE(host->isRunning.get());
    loop.runPending();
    play(1.0, {{0, 0, 0x90, 64, 100}}); // the new engine, still within the grace
    loop.advance(0.4);
    waitUntilFinished();
    WavContents mix = wav("Mix.wav");
    // Three seconds were played in all; the length of two shows that nothing from the restarted
    // engine entered the files.
    EXPECT_NEAR(double(mix.frames()), 2 * rate, cycleFrames);
    EXPECT_EQ(wav("1 – Piano.wav").frames(), mix.frames());
    EXPECT_EQ(host->statusMessage.get().rfind("Saved 0:02", 0), 0u) << host->statusMessage.get();
}

TEST_F(RecordingTest, WhileRecordingTheFilesOnDiskAlreadyHoldAllButTheLastSecond) {
    // What a crash or a power cut would leave: the headers are brought up to date every second.
    host->toggleRecording();
    play(3.5, {{0, 0, 0x90, 60, 100}});
    std::optional<WavContents> mix;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls because the writer thread catches up in its own time. About 3.5 s have been played and
    // the header is renewed every second, so at least 3 s must become readable without a stop.
    while (std::chrono::steady_clock::now() < deadline) {
        mix = readWav((session() / "Mix.wav").string(), false);
        if (mix && mix->frames() >= std::int64_t(3 * rate)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(mix);
    EXPECT_GE(mix->frames(), std::int64_t(3 * rate));
    EXPECT_TRUE(recorder().isRecording.get());
    stopAndFinish();
}

TEST_F(RecordingTest, QuittingMidSessionFinishesTheFilesAtOnce) {
    host->toggleRecording();
    play(1.0);
    host->quit();
    // The loop is not run after quit, so quit itself has to close the session without waiting for
    // the grace.
    EXPECT_FALSE(recorder().isSessionOpen());
    EXPECT_NEAR(double(wav("Mix.wav").frames()), rate, cycleFrames);
}

TEST_F(RecordingTest, StemsOffWritesOnlyTheMixAndMidi) {
    recorder().setRecordStems(false);
    EXPECT_FALSE(prefs.boolean("recStems"));
    host->toggleRecording();
    host->midi().forwardFromKeyboard(0x90, 60, 100);
    play(1.0);
    stopAndFinish();
    EXPECT_EQ(filesIn(session()), (std::vector<std::filesystem::path>{"1 – Piano.mid", "Mix.wav"}));
}

TEST_F(RecordingTest, RefusesWhatCannotStart) {
    host->stop();
    host->toggleRecording();
    EXPECT_EQ(host->statusMessage.get(), "Start the host first");
    EXPECT_FALSE(recorder().isRecording.get());

    host->start();
    loop.runPending();
    host->toggleRecording();
    play(0.5);
    host->toggleRecording(); // stop
    // The clock has not moved since the stop, so the previous session is still within its grace.
    host->toggleRecording(); // again within 0.4 s
    EXPECT_EQ(host->statusMessage.get(), "One moment – saving the previous recording");
    EXPECT_FALSE(recorder().isRecording.get());
    loop.advance(0.4);
    waitUntilFinished();

    // A folder that cannot hold a session folder (a file stands in its way).
    std::ofstream(dir / "not-a-folder") << "x";
    // The queued answer stands in for the user's choice in the folder dialog. Its parent is a
    // regular file, so creating a folder beneath it fails with ENOTDIR, whose text ends the
    // message.
    dialogs.folderAnswers.push_back((dir / "not-a-folder" / "Takes").string());
    recorder().chooseFolder(false);
    host->toggleRecording();
    EXPECT_EQ(host->statusMessage.get(), "Couldn't create the recording folder: Not a directory");
    EXPECT_FALSE(recorder().isRecording.get());
}

TEST_F(RecordingTest, TwoSessionsWithinOneSecondGetTwoFolders) {
    host->toggleRecording();
    play(0.25);
    stopAndFinish();
    auto first = session();
    host->toggleRecording();
    play(0.25);
    stopAndFinish();
    EXPECT_NE(session(), first);
    // The starts lie about 0.66 s apart in simulated time, 12 cycles plus the grace, so both
    // sessions get the same base name and the second is told apart by a number.
    EXPECT_EQ(session().filename().string(), first.filename().string() + " 2");
}

TEST_F(RecordingTest, ADiskThatStallsForTwoSecondsLosesNoFrame) {
    StalledDisk disk;
    recorder().setBeforeWriteForTesting(disk.hook());
    host->toggleRecording();
    // The writer is blocked throughout these two seconds, so all of their frames have to wait in
    // the recorder's buffer.
    play(2.0, {{0, 0, 0x90, 60, 100}});
    loop.advance(0.5); // the elapsed timer sees no failure
    EXPECT_TRUE(recorder().isRecording.get());
    disk.release();
    play(0.5);
    stopAndFinish();
    WavContents mix = wav("Mix.wav");
    EXPECT_NEAR(double(mix.frames()), 2.5 * rate, cycleFrames);
    EXPECT_EQ(wav("1 – Piano.wav").frames(), mix.frames());
    // No gap: the sine sounds in every cycle after its first.
    for (std::int64_t f = firstSound(mix); f + 64 < mix.frames(); f += 64) {
        float peak = 0;
        for (int i = 0; i < 64; ++i)
            peak = std::max(peak, std::fabs(mix.at(f + i, 0)));
        ASSERT_GT(peak, 0.f) << "silence at frame " << f;
    }
    EXPECT_EQ(host->statusMessage.get().rfind("Saved 0:02", 0), 0u) << host->statusMessage.get();
}

TEST_F(RecordingTest, ADiskThatCannotKeepUpEndsTheSessionInsteadOfLeavingAHole) {
    StalledDisk disk;
    recorder().setBeforeWriteForTesting(disk.hook());
    host->toggleRecording();
    // Renders one second more than the buffer can hold while the writer takes nothing out, which
    // forces an overrun.
    play(SessionRecorder::bufferSeconds + 1, {{0, 0, 0x90, 60, 100}});
    // Gives the recorder's timer the chance to notice the failure and end the session.
    loop.advance(0.5);
    EXPECT_FALSE(recorder().isRecording.get());
    disk.release();
    loop.advance(0.4);
    waitUntilFinished();
    EXPECT_EQ(host->statusMessage.get(),
              "Recording interrupted: the disk is not keeping up with the recording");
    WavContents mix = wav("Mix.wav"), pianoStem = wav("1 – Piano.wav");
    // The files keep the unbroken stretch from before the overrun, so they may fall short of the
    // buffer's length by up to a second but never exceed it.
    EXPECT_GT(mix.frames(), std::int64_t((SessionRecorder::bufferSeconds - 1) * rate));
    EXPECT_LE(mix.frames(), std::int64_t(SessionRecorder::bufferSeconds * rate));
    EXPECT_EQ(pianoStem.frames(), mix.frames());
}

TEST_F(RecordingTest, AFullDiskInterruptsTheSessionAndKeepsReadableFiles) {
    auto mountPoint = dir / "small-disk";
    std::filesystem::create_directories(mountPoint);
    std::string mount = "mount -t tmpfs -o size=1m tmpfs '" + mountPoint.string() + "' 2>/dev/null";
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
    // Unmounts when the test body is left, a failed assertion included, and so before the fixture
    // itself is torn down.
    struct Unmount {
        std::string point;
        ~Unmount() { std::system(("umount '" + point + "'").c_str()); }
    } unmount{mountPoint.string()};
    dialogs.folderAnswers.push_back(mountPoint.string());
    recorder().chooseFolder(false);
    // With the mix as the only audio file, the time at which the disk fills up can be worked out.
    recorder().setRecordStems(false);

    host->toggleRecording();
    play(4.0, {{0, 0, 0x90, 60, 100}}); // 384 kB a second: the disk fills up in the third
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The writer meets the error in real time, so the test waits for it before moving the
    // simulated time on.
    while (!recorder().failure() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    loop.advance(0.5); // the session stops within half a second of the failure
    EXPECT_FALSE(recorder().isRecording.get());
    loop.advance(0.4);
    waitUntilFinished();
    EXPECT_EQ(host->statusMessage.get(), "Recording interrupted: No space left on device");
    WavContents mix = wav("Mix.wav");
    // 1 MiB at 8 bytes a frame holds at most 131,072 frames, about 2.7 s, which lies between the
    // two bounds.
    EXPECT_GT(mix.frames(), std::int64_t(rate));
    EXPECT_LT(mix.frames(), std::int64_t(3 * rate));
}

TEST_F(RecordingTest, TheChosenFolderIsKeptAsAPathAndRevealed) {
    auto chosen = dir / "Takes";
    std::filesystem::create_directories(chosen);
    dialogs.folderAnswers.push_back(chosen.string());
    recorder().chooseFolder(false);
    EXPECT_EQ(recorder().folder.get(), chosen);
    EXPECT_EQ(prefs.string("recFolderBookmark"), chosen.string());
    EXPECT_EQ(dialogs.asked.back().message,
              "Choose the folder where Orlo Tessiro will save your recordings.");

    // With no session recorded yet, reveal opens the chosen folder; after one, it points out that
    // session's own folder.
    recorder().reveal();
    ASSERT_EQ(desktop.openedUrls.size(), 1u);
    EXPECT_EQ(desktop.openedUrls[0], "file://" + chosen.string());

    host->toggleRecording();
    play(0.25);
    stopAndFinish();
    EXPECT_EQ(session().parent_path(), chosen);
    recorder().reveal();
    EXPECT_EQ(desktop.revealed, (std::vector<std::string>{session().string()}));

    // Replaces the host but keeps the preferences, from which the new one takes the path.
    make(); // a new launch finds the folder again
    EXPECT_EQ(host->recorder().folder.get(), chosen);
    std::filesystem::remove_all(chosen);
    make(); // a folder gone since is forgotten for the default
    EXPECT_EQ(host->recorder().folder.get(), dir / "Recordings");
}

TEST_F(RecordingTest, SpeaksPolish) {
    // Set before the recording starts, because the session folder is named at that point, and
    // reset at the end so that later tests see the default language.
    Lang::setPolishForTesting(true);
    host->toggleRecording();
    EXPECT_EQ(session().filename().string().rfind("Sesja ", 0), 0u);
    play(1.0);
    stopAndFinish();
    // No note was played, so there is no .mid file, whereas the piano's stem is written all the
    // same.
    EXPECT_EQ(filesIn(session()),
              (std::vector<std::filesystem::path>{"1 – Piano.wav", "Suma.wav"}));
    EXPECT_EQ(host->statusMessage.get(),
              "Zapisano 0:01 – " + session().filename().string() + " (plików audio: 2)");
    Lang::setPolishForTesting(false);
}

TEST(SessionRecorderNames, TrackNamesAndTimes) {
    struct NameCase {
        int slot;
        std::optional<std::string> name;
        std::string expected;
    };
    // What follows the last colon and space is kept and trimmed, slashes and colons become
    // hyphens, and the result is cut to 60 characters. "A: B: C:D" thus leaves "C:D" and then
    // "C-D". An empty or absent name becomes "Instrument", and the number is the slot index plus
    // one.
    const std::vector<NameCase> names = {
        {0, "Acme: Grand Piano", "1 – Grand Piano"},
        {1, "Acme: Strings/Pads", "2 – Strings-Pads"},
        {2, "A: B: C:D", "3 – C-D"},
        {3, std::nullopt, "4 – Instrument"},
        {4, "Acme:   ", "5 – Instrument"},
        {5, "  ../..  ", "6 – ..-.."},
        {6, std::string(80, 'x'), "7 – " + std::string(60, 'x')},
    };
    for (const auto& c : names)
        EXPECT_EQ(SessionRecorder::trackName(c.slot, c.name), c.expected);

    // Fractions are dropped, not rounded, so 3599.99 stays at 59:59. Hours appear only when there
    // are some, and a negative time counts as zero.
    const std::vector<std::pair<double, std::string>> times = {
        {0, "0:00"}, {65.9, "1:05"}, {3599.99, "59:59"}, {3607, "1:00:07"}, {-3, "0:00"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(SessionRecorder::timeText(seconds), text);
}

} // namespace
} // namespace tessiro::test
