/*
 * Measures in JACK cycles how soon a setup sounds after it is clicked, once with its instrument
 * prepared beforehand and once with a memory budget too small for that. Each round builds its own
 * clients and host, writes two setups to disk and starts on the empty one, so that the click on
 * the other brings in the instrument. The prepared case is judged by recorded sound, the other by
 * slot status and log lines.
 */
#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "setups/SetupStore.h"

#include <jack/jack.h>

#include <algorithm>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Also written to the "buffer" preference, so the division into cycles below matches the period
// the host asks for.
constexpr std::int64_t cycleFrames = 256;

// Setup 1 leaves slot 1 empty, setup 2 has an LV2 instrument there on every channel.
class HostJackReady : public HostJackFixture {
protected:
    HostJackReady() { plugins = &sharedHost(); }

    // Places count from 0, so these files become setups 1 and 2. A default SlotConfig stands for
    // the empty slot.
    void writeSetups(const std::string& uri) {
        SetupFile empty{"Quiet", {}};
        empty.slots.push_back({SlotConfig{}, std::nullopt});
        ASSERT_TRUE(writeSetup(dir.path(), 0, empty));
        SlotConfig config;
        config.pluginID = idOfUri(uri);
        config.channel = 0;
        SetupFile playing{"Playing", {}};
        playing.slots.push_back({config, std::nullopt});
        ASSERT_TRUE(writeSetup(dir.path(), 1, playing));
    }

    // Counts whole-line matches, so a caller can compare before and after a click even when an
    // earlier round has already logged the same line.
    std::size_t swapLines() const {
        auto lines = diagnosticLines();
        return std::size_t(
            std::count(lines.begin(), lines.end(), "Gotowe instrumenty weszły w jednym cyklu: 1"));
    }

    // Clicks setup 2 and plays a note right after; the cycles from the one of the click to the
    // one the first sound is heard in (absent: nothing heard).
    std::optional<std::int64_t> clickToSound(JackTestClient& speakers, JackTestClient& keys) {
        speakers.restartRecording();
        // A few cycles are recorded ahead of the click, so the recording starts before it and the
        // difference below stays meaningful.
        EXPECT_TRUE(loop().waitUntil([&] { return speakers.recordedFrames() >= 4 * cycleFrames; }));
        const std::int64_t clicked = jack_frame_time(speakers.handle());
        host->clickSetup(1);
        EXPECT_GE(keys.sendMidi({{0, 0, {0x90, 60, 100}}}).frameTime, 0);
        EXPECT_TRUE(loop().waitUntil([&] { return speakers.recordedFrames() >= 24000; }));
        auto onset = firstAudible(speakers.recorded(0), 0.0005f);
        // The key is released even when nothing was heard, so no note is left held for the next
        // attempt.
        keys.sendMidi({{0, 0, {0x80, 60, 0}}});
        if (!onset) return std::nullopt;
        const std::int64_t start = speakers.recordingStart();
        // Each position is turned into a cycle number before subtracting. With the click at frame
        // 1100 and the onset at 1600 of the recording, that is 6 - 4 = 2 cycles; dividing the 500
        // frame distance would give 1.
        return std::int64_t(*onset) / cycleFrames - (clicked - start) / cycleFrames;
    }
};

} // namespace

TEST_F(HostJackReady, aReadySetupSoundsWithinTwoCyclesOfTheClickAndBelowOneInstanceLoadsAsToday) {
    for (const char* uri : {ePianoUri, testSynthUri}) {
        SCOPED_TRACE(uri);
        for (bool ready : {true, false}) {
            SCOPED_TRACE(ready ? "ready" : "budget below one instance");
            auto speakers = makeSpeakers();
            auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
            prefs.setInt("buffer", int(cycleFrames));
            // A budget of 1 is below what any instance needs and appears as 0 MB in the log line
            // awaited below.
            prefs.setInt(ReadySetups::budgetKey, ready ? std::int64_t(1) << 30 : 1);
            auto& h = make();
            writeSetups(uri);
            // The files are written after make(), so the names are loaded and handed to the host
            // here.
            h.setupNames.set(loadSetupNames(dir.path()));
            h.clickSetup(0);
            ASSERT_TRUE(startPlaying(*keys, *speakers));

            if (ready) {
                ASSERT_TRUE(loop().waitUntil(
                    [&] { return h.readySetups().readyMemory.get()[1].has_value(); }));
                std::optional<std::int64_t> cycles;
                // A busy machine may lose a cycle: once more after an xrun.
                for (int attempt = 0; attempt < 3; ++attempt) {
                    // The previous click used up the prepared instrument, so a retry returns to
                    // the empty setup and waits until the other is ready again.
                    if (attempt > 0) {
                        h.clickSetup(0);
                        ASSERT_TRUE(loop().waitUntil(
                            [&] { return h.readySetups().readyMemory.get()[1].has_value(); }));
                    }
                    const int xruns = speakers->xruns();
                    cycles = clickToSound(*speakers, *keys);
                    // An attempt without an xrun is final. After three attempts the last result is
                    // judged, xrun or not.
                    if (speakers->xruns() == xruns) break;
                }
                ASSERT_TRUE(cycles);
                EXPECT_LE(*cycles, 2);
                EXPECT_TRUE(logged("Gotowe instrumenty weszły w jednym cyklu: 1"));
            } else {
                EXPECT_TRUE(loop().waitUntil([&] {
                    return logged("Zestaw 2 załaduje się po wybraniu: budżet pamięci 0 MB "
                                  "nie starczy");
                }));
                const std::size_t swaps = swapLines();
                h.clickSetup(1);
                // Read straight after the click with no wait in between, so it catches the slot
                // while it is still loading.
                EXPECT_EQ(h.slot(0).status.get(), SlotStatus::loading());
                EXPECT_EQ(swapLines(), swaps);
            }
            ASSERT_TRUE(
                loop().waitUntil([&] { return h.slot(0).status.get() == SlotStatus::running(); }));
            // The host goes before the speakers and keys, which are destroyed at the end of this
            // round.
            host.reset();
        }
    }
}
