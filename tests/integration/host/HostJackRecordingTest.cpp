/*
 * Records sessions of two LV2 instruments and checks the files with outside programs, so the
 * recorder is not judged by its own reading code. A session runs from one toggle to the next and
 * its folder is read only once the recorder has closed it. The command-line tools then confirm the
 * format and that the instrument files add up to the mix. A second session on the same host, after
 * a language switch, checks the translated names.
 */
#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "recording/SessionRecorder.h"
#include "util/Lang.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class HostJackRecording : public HostJackFixture {
protected:
    HostJackRecording() { plugins = &sharedHost(); }
    // The language is set through a static call and outlives the fixture. Resetting it here also
    // covers a test that an ASSERT ended early.
    void TearDown() override {
        Lang::setPolishForTesting(false);
        HostJackFixture::TearDown();
    }

    // Records the time it takes to play one note on both instruments.
    std::filesystem::path recordANote(JackTestClient& keys) {
        host->toggleRecording();
        EXPECT_TRUE(host->recorder().isRecording.get()) << host->statusMessage.get();
        EXPECT_TRUE(deliverNote(keys, {0x90, 60, 100}));
        // One second held plus 0.3 s of release makes the session longer than 1 s but shorter than
        // 2 s, which the status message shows as 0:01.
        loop().pumpFor(1.0);
        EXPECT_TRUE(deliverNote(keys, {0x80, 60, 0}));
        loop().pumpFor(0.3);
        host->toggleRecording();
        // The second toggle does not finish the files at once; the folder is taken only after the
        // session has closed.
        EXPECT_TRUE(loop().waitUntil([&] { return !host->recorder().isSessionOpen(); }));
        return *host->recorder().lastSessionFolder.get();
    }
};

// Error output is merged into the result so that a failed check can print it. `status` is what
// pclose reports, 0 for a clean exit, or -1 when the command could not be started.
std::string run(const std::string& command, int& status) {
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        status = pclose(p);
    } else {
        status = -1;
    }
    return out;
}

// The file names contain spaces, and the quotes keep each path a single argument.
std::string shellQuoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

} // namespace

TEST_F(HostJackRecording, aSessionOfTwoLv2InstrumentsIsReadableByOtherPrograms) {
    auto speakers = makeSpeakers();
    auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
    auto& h = make();
    usePlugin(0, testSynthUri, 0);
    usePlugin(1, ePianoUri, 0);
    ASSERT_TRUE(startPlaying(*keys, *speakers));

    auto session = recordANote(*keys);
    std::vector<std::filesystem::path> wavs, mids;
    // Whatever is not a .wav lands in `mids`, so the count of 2 below also rules out stray files.
    for (const auto& entry : std::filesystem::directory_iterator(session)) {
        (entry.path().extension() == ".wav" ? wavs : mids).push_back(entry.path());
    }
    // Directory order is unspecified. Sorted, the names starting with 1 and 2 come before "Mix",
    // which the fixed indexes rely on.
    std::sort(wavs.begin(), wavs.end());
    ASSERT_EQ(wavs.size(), 3u);
    EXPECT_EQ(mids.size(), 2u);
    EXPECT_EQ(wavs[0].filename().string(), "1 – Test Synth.wav");
    EXPECT_EQ(wavs[2].filename(), "Mix.wav");
    EXPECT_EQ(wavs[1].filename().string(), "2 – MDA ePiano.wav");
    EXPECT_EQ(h.statusMessage.get(),
              "Saved 0:01 – " + session.filename().string() + " (audio files: 3)");

    for (const auto& wav : wavs) {
        int status = 0;
        std::string info = run("sndfile-info " + shellQuoted(wav), status);
        EXPECT_EQ(status, 0) << info;
        EXPECT_NE(info.find("Sample Rate : 48000"), std::string::npos) << info;
        EXPECT_NE(info.find("Channels    : 2"), std::string::npos) << info;
        EXPECT_EQ(info.find("PEAK"), std::string::npos) << info;
    }

    int status = 0;
    // The mix goes first and the two instrument files after it, so frames[0] below belongs to the
    // mix.
    std::string summary =
        run("python3 " + shellQuoted(std::string(TESSIRO_FIXTURES) + "/wav/wav_summary.py") + " " +
                shellQuoted(wavs[2]) + " " + shellQuoted(wavs[0]) + " " + shellQuoted(wavs[1]),
            status);
    ASSERT_EQ(status, 0) << summary;
    std::istringstream lines(summary);
    std::int64_t frames[3] = {};
    for (auto& f : frames) {
        int channels = 0, rate = 0;
        lines >> f >> channels >> rate;
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(rate, 48000);
    }
    // More than 48000 frames means more than the one second the note was held; equal lengths show
    // that the files cover the same stretch.
    EXPECT_GT(frames[0], 48000);
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[2], frames[0]);
    std::string word;
    // Starts at a failing value, so output that ends before this line cannot pass as a match.
    double mismatch = 1;
    lines >> word >> mismatch;
    EXPECT_EQ(word, "mismatch");
    EXPECT_LT(mismatch, 1e-6) << "the stems do not add up to the mix";

    // Switched between sessions, so the same running host has to name the next folder and mix in
    // Polish.
    Lang::setPolishForTesting(true);
    auto polish = recordANote(*keys);
    EXPECT_EQ(polish.filename().string().rfind("Sesja ", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(polish / "Suma.wav"));
    EXPECT_EQ(h.statusMessage.get(),
              "Zapisano 0:01 – " + polish.filename().string() + " (plików audio: 3)");
}
