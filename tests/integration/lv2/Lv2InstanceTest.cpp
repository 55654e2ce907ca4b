/*
 * Plays LV2 plug-ins through Lv2Instance and measures the rendered audio, from the pitch and decay
 * of notes to the exact frame of a probe's mark. Notes are queued with a frame counted from the
 * start of the next render call, and render may split a long call into pieces, so several tests
 * check that neither the split nor a late event shifts the sound. The others cover the output
 * format, work on the plug-in's worker thread and the block length the plug-in is told.
 */
#include "integration/lv2/Lv2TestSupport.h"

#include <gtest/gtest.h>

#include "util/Diagnostics.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

using namespace tessiro;
using namespace tessiro::test;

TEST(Lv2Instance, aNoteSoundsAtItsPitchAndDecaysToSilenceAfterNoteOff) {
    struct Case {
        const char* uri;
        int note;
    };
    const Case cases[] = {
        {testSynthUri, 69},
        {testSynthUri, 48},
        {ePianoUri, 69},
        {ePianoUri, 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.uri) + " note " + std::to_string(c.note));
        auto instance = createInstance(c.uri);
        ASSERT_TRUE(instance);
        EXPECT_LT(rms(renderSeconds(*instance, 0.05), 0, 2400), 1e-6) << "sound before any note";

        noteOn(*instance, c.note);
        std::vector<float> right;
        std::vector<float> held = renderSeconds(*instance, 0.5, 256, &right);
        // Measuring from frame 4800 leaves the attack out.
        EXPECT_GT(rms(held, 4800, 24000), 0.01);
        EXPECT_GT(rms(right, 4800, 24000), 0.01) << "both sides carry the instrument";
        double frequency = fundamentalFrequency(held, 4800, 4096, testRate);
        // One percent of 440 Hz is 4.4 Hz, while a semitone is about six percent, so a
        // neighbouring note would fail.
        EXPECT_NEAR(frequency, noteFrequency(c.note), noteFrequency(c.note) * 0.01);

        noteOff(*instance, c.note);
        // The release may take its time: just the last 4800 frames of the three seconds have to be
        // silent.
        std::vector<float> after = renderSeconds(*instance, 3.0);
        EXPECT_LT(rms(after, after.size() - 4800, after.size()), 1e-4);
    }
}

// The frames at which the event probe marked a note-on.
std::vector<std::size_t> marks(const std::vector<float>& samples) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0) at.push_back(i);
    return at;
}

TEST(Lv2Instance, playsEventsAtTheirFrameInTimeOrderAcrossPiecesOfTheCycle) {
    auto instance = createInstance(eventProbeUri);
    ASSERT_TRUE(instance);
    // Pieces of 64 frames: the events land in the third and the first piece, given out of order.
    instance->setMaximumFramesToRender(64);
    // Frame 150 lies at offset 22 of the third piece, which covers frames 128 to 191. The marks
    // are still expected at frames counted from the start of the whole call.
    noteOn(*instance, 81, 127, 150);
    noteOn(*instance, 69, 127, 40);
    std::vector<float> left(256), right(256);
    instance->render(256, left.data(), right.data());
    EXPECT_EQ(marks(left), (std::vector<std::size_t>{40, 150}));
}

TEST(Lv2Instance, anEventPastTheCallWaitsForTheNextCallAtItsOwnFrame) {
    auto instance = createInstance(eventProbeUri);
    ASSERT_TRUE(instance);
    noteOn(*instance, 60, 100, 10);
    // Frame 100 is past the first call of 64 frames, so it is due at 100 - 64 = 36 in the second.
    noteOn(*instance, 62, 100, 100);
    std::vector<float> left(64), right(64);
    instance->render(64, left.data(), right.data());
    EXPECT_EQ(marks(left), (std::vector<std::size_t>{10}));
    instance->render(64, left.data(), right.data());
    EXPECT_EQ(marks(left), (std::vector<std::size_t>{36}));
}

TEST(Lv2Instance, rendersCyclesLongerThanTheLargestPiece) {
    auto instance = createInstance(testSynthUri);
    ASSERT_TRUE(instance);
    noteOn(*instance, 69, 127, 5000);
    std::vector<float> left(6000), right(6000);
    instance->render(6000, left.data(), right.data());
    auto firstSound = std::find_if(left.begin(), left.end(), [](float s) { return s != 0; });
    // One frame of tolerance allows for a voice whose very first sample is exactly zero.
    EXPECT_NEAR(firstSound - left.begin(), 5000, 1);
}

TEST(Lv2Instance, acceptsOnlyItsOwnRateAndReportsItsOutput) {
    auto instance = createInstance(ePianoUri);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->outputBusCount(), 1);
    EXPECT_TRUE(instance->setOutputFormat(testRate, 2));
    EXPECT_FALSE(instance->setOutputFormat(44100, 2));
}

TEST(Lv2Instance, runsScheduledWorkAndFeedsAMonoOutputToBothSides) {
    std::vector<std::string> lines;
    std::mutex linesMutex;
    // The sink is called from the plug-in's worker thread while the test reads the lines, hence
    // the mutex.
    setDiagnosticSinkForTesting([&](std::string_view line) {
        std::lock_guard guard(linesMutex);
        lines.emplace_back(line);
    });
    auto instance = createInstance(workerProbeUri);
    ASSERT_TRUE(instance);
    noteOn(*instance, 64);
    std::vector<float> left(64), right(64);
    // The work runs on another thread: its response arrives a few cycles later.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Rendering has to go on while the test waits, because a worker's response reaches the plug-in
    // during a cycle. The short sleep gives the worker time to run.
    do {
        instance->render(64, left.data(), right.data());
        if (left[0] != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_FLOAT_EQ(left[0], 64 / 127.0f);
    EXPECT_EQ(left, right);

    // The line logged inside run() is printed by the worker, not by the render thread.
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool printed = false;
    while (!printed && std::chrono::steady_clock::now() < deadline) {
        {
            // Locked for the search alone, so that the worker can add its line while the test
            // sleeps.
            std::lock_guard guard(linesMutex);
            printed = std::find(lines.begin(), lines.end(),
                                "Wtyczka Worker Probe (uwaga): note 64") != lines.end();
        }
        if (!printed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(printed);
    // The instance goes first, so its worker can no longer log. The sink is then removed before
    // the lines and the mutex it refers to go out of scope.
    instance.reset();
    setDiagnosticSinkForTesting({});
}

TEST(Lv2Instance, isToldTheUsualCycleAsNominalBlockLengthAtCreationAndWhenItChanges) {
    Lv2PluginHost host(testLv2Path());
    // Set before the plug-in is created, so the value is part of what it is told at creation.
    host.setNominalFramesToRender(256);
    Created created = instantiate(host, testSynthUri);
    ASSERT_TRUE(created.instance);
    auto& instance = static_cast<Lv2Instance&>(*created.instance);
    // The plug-in reports the length through an output control, which it writes while it runs, so
    // a cycle is rendered before the value is read.
    auto seen = [&] {
        std::vector<float> left(64), right(64);
        instance.render(64, left.data(), right.data());
        return instance.outputValue("seen_nominal");
    };
    EXPECT_EQ(seen(), 256.0f);
    // Through the options interface; the maximum stays the ceiling.
    instance.setNominalFramesToRender(1024);
    EXPECT_EQ(seen(), 1024.0f);
    instance.setNominalFramesToRender(10000);
    // 10000 is more than the largest piece, so the plug-in is told 4096.
    EXPECT_EQ(seen(), 4096.0f);
}
