/*
 * Runs the audio engine on a simulated output device and compares its sound, peaks and taps with
 * worked values. The fixture binds a device and starts the engine at 48 kHz; a test then attaches
 * instruments to numbered slots, renders with runCycle() and reads the output buffers. Tapped
 * blocks are copied by a callback into a list under a mutex, which tapsOf() reads after stopping
 * the engine. Tests of pausing and of freeing instruments render on a second thread, and hold it
 * inside an instrument where the order of events matters.
 */
#include "audio/AudioEngine.h"
#include "audio/GainStage.h"
#include "backends/sim/SimAudioSystem.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SineInstrument.h"
#include "midi/MidiRouter.h"
#include "support/Loudest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Owns copies of a block's samples, so they can be read after the tap callback has returned.
struct Tapped {
    int stream = 0;
    std::vector<float> left, right;
    std::int64_t sampleTime = 0;
    std::uint64_t hostTime = 0;
};

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimAudioDevice device;
        device.description = {1, "system", "Speakers", 2, 0};
        audio.addDevice(device);
        ASSERT_EQ(audio.bindOutput(1), 0);
        std::string error;
        ASSERT_TRUE(engine.start(error)) << error;
    }

    // The note-on is handed over before the first render, so the tone starts at frame 0 with phase
    // zero, as sineAt() expects. Status 0x90 is a note-on on the first MIDI channel.
    std::shared_ptr<SineInstrument> sineWithNote(int note, int velocity) {
        auto sine = std::make_shared<SineInstrument>(48000);
        sine->setMaximumFramesToRender(maximumFramesToRender);
        const std::uint8_t noteOn[3] = {0x90, std::uint8_t(note), std::uint8_t(velocity)};
        sine->receiveMidi(0, noteOn, 3);
        return sine;
    }

    // Stops the engine, which delivers every tapped block, and returns them per stream.
    std::vector<Tapped> tapsOf(int stream) {
        // Nothing is rendered after this, so a test calls tapsOf() once its last cycle has run.
        // Calling it again for another stream is fine, because the collected blocks stay in the
        // list.
        engine.stop();
        std::lock_guard guard(tapMutex);
        std::vector<Tapped> out;
        for (const auto& t : tapped)
            if (t.stream == stream) out.push_back(t);
        return out;
    }

    // Starts at 100 seconds, which the taps report as a host time of 100e9 nanoseconds.
    SimClock clock{100};
    SimAudioSystem audio{&clock};
    MidiRouter router{clock};
    // The mutex and the list are declared before the engine, so they are destroyed after it and
    // the callback can still use them while the engine shuts down.
    std::mutex tapMutex;
    std::vector<Tapped> tapped;
    AudioEngine engine{audio, router, 48000, [this](const TapBlock& b) {
                           std::lock_guard guard(tapMutex);
                           tapped.push_back({b.stream,
                                             {b.channels[0], b.channels[0] + b.frames},
                                             {b.channels[1], b.channels[1] + b.frames},
                                             b.sampleTime,
                                             b.hostTime});
                       }};
};

// The expected sample n of a sine that starts at phase zero. For 440 Hz, n = 27 is 0.2475 of a
// period, so an amplitude of 0.5 gives about 0.49994, close to the peak.
float sineAt(double amplitude, double frequency, std::uint32_t n) {
    return float(amplitude * std::sin(2 * std::numbers::pi * frequency * n / 48000.0));
}

} // namespace

TEST_F(AudioEngineTest, playsAnAttachedInstrumentScaledByItsGainAndTheMasterVolume) {
    struct Case {
        float gainDb, master, expectedScale;
    };
    // The scale is 10^(dB/20) times the master volume: -6 dB gives 0.501187, and -20 dB with a
    // master of 0.8 gives 0.1 * 0.8 = 0.08.
    const Case cases[] = {{0, 1, 1}, {-6, 1, 0.501187f}, {0, 0.5f, 0.5f}, {-20, 0.8f, 0.08f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gainDb << " dB, master " << c.master);
        engine.setMasterVolume(c.master);
        audio.runCycle(64); // the master volume settles on an empty graph
        engine.attach(0, sineWithNote(69, 127));
        // Set before the slot's first cycle, so it holds from frame 0 without a ramp.
        engine.setGainDb(0, c.gainDb);
        ASSERT_TRUE(audio.runCycle(256));
        for (std::uint32_t i = 0; i < 256; ++i) {
            // The 0.5 is the sine's own amplitude at velocity 127.
            float expected = sineAt(0.5 * c.expectedScale, 440, i);
            ASSERT_NEAR(audio.outputLeft()[i], expected, 1e-5) << i;
            ASSERT_NEAR(audio.outputRight()[i], expected, 1e-5) << i;
        }
        engine.detach(0);
    }
}

TEST_F(AudioEngineTest, mutingLevelIsNearSilenceAndDetachingIsSilence) {
    engine.attach(3, sineWithNote(60, 127));
    // -96 dB is a factor of about 1.6e-5, so the sine's peak of 0.5 becomes about 8e-6: quiet, yet
    // not zero. Detaching, by contrast, must give exact zeros.
    engine.setGainDb(3, -96);
    audio.runCycle(512);
    EXPECT_GT(loudest(audio.outputLeft()), 0.f);
    EXPECT_LT(loudest(audio.outputLeft()), 1e-4f);

    engine.setGainDb(3, 0);
    audio.runCycle(512);
    engine.detach(3);
    EXPECT_FALSE(engine.isAttached(3));
    audio.runCycle(512);
    EXPECT_EQ(loudest(audio.outputLeft()), 0.f);
    EXPECT_EQ(loudest(audio.outputRight()), 0.f);
}

TEST_F(AudioEngineTest, rampsAChangedGainAcrossOneBlock) {
    engine.attach(1, std::make_shared<ConstantInstrument>(1.f));
    audio.runCycle(64);
    EXPECT_EQ(audio.outputLeft()[0], 1.f); // a new instrument starts at its gain, no ramp

    engine.setGainDb(1, -20);
    audio.runCycle(64);
    const auto& out = audio.outputLeft();
    // A strict fall from frame to frame rules out both a jump and a flat stretch.
    for (std::uint32_t i = 1; i < 64; ++i)
        ASSERT_LT(out[i], out[i - 1]) << i;
    // The gain goes from 1 to 0.1 in 64 equal steps of 0.9 / 64 = 0.0140625. The first frame has
    // already taken one step, at 0.9859375, and frame 63 arrives at 0.1, so the next block is
    // steady.
    EXPECT_NEAR(out[0], 1 - 0.9 / 64, 1e-6);
    EXPECT_NEAR(out[63], 0.1, 1e-6);
    audio.runCycle(64);
    EXPECT_NEAR(audio.outputLeft()[0], 0.1, 1e-6);
}

TEST_F(AudioEngineTest, aReplacedInstrumentStartsAtItsOwnGainNeverAtTheOldOnes) {
    engine.attach(2, std::make_shared<ConstantInstrument>(0.5f));
    engine.setGainDb(2, -96);
    audio.runCycle(64);
    // No gain is given, so the new instrument plays at 0 dB from its first frame, although the
    // slot stood at -96 dB.
    engine.attach(2, std::make_shared<ConstantInstrument>(0.25f));
    audio.runCycle(64);
    for (float s : audio.outputLeft())
        ASSERT_EQ(s, 0.25f);

    // A gain passed to attach() also holds from the first frame: 0.25 * 1.6e-5 is about 4e-6, with
    // no loud start.
    engine.attach(2, std::make_shared<ConstantInstrument>(0.25f), -96);
    audio.runCycle(64);
    EXPECT_LT(loudest(audio.outputLeft()), 1e-5f);
}

TEST_F(AudioEngineTest, sumsTheSlotsAndTapsEachSlotAfterItsGainAndTheSum) {
    engine.attach(0, std::make_shared<ConstantInstrument>(0.25f));
    engine.attach(5, std::make_shared<ConstantInstrument>(0.5f));
    engine.setGainDb(5, -6.0206f); // half
    engine.setMasterVolume(0.5f);
    audio.runCycle(64);
    // The master volume changed from 1 to 0.5, so the first cycle ramps and the second is the one
    // compared.
    audio.runCycle(64);
    // 0.25 + 0.5 * 0.5 = 0.5 is the sum, and the master volume halves it to 0.25.
    EXPECT_NEAR(audio.outputLeft()[10], 0.25, 1e-5);

    auto slot5 = tapsOf(5);
    auto sum = tapsOf(TapBlock::sumStream);
    ASSERT_EQ(slot5.size(), 2u);
    // Read after the slot's gain: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(slot5[1].left[10], 0.25, 1e-5);
    ASSERT_EQ(sum.size(), 2u);
    EXPECT_NEAR(sum[1].right[10], 0.5, 1e-5); // the sum tap reads before the master volume
    EXPECT_TRUE(tapsOf(1).empty());           // no tap for an empty slot
}

TEST_F(AudioEngineTest, onlyTheTapsSwitchedOnCopyTheirBlocks) {
    engine.attach(0, std::make_shared<ConstantInstrument>(0.25f));
    engine.attach(2, std::make_shared<ConstantInstrument>(0.5f));
    // The argument is a bit mask in which bit n switches on stream n, and the sum has a bit of its
    // own. Zero switches off all taps.
    engine.setTappedStreams(0);
    audio.runCycle(64);
    engine.setTappedStreams(1u << TapBlock::sumStream);
    audio.runCycle(64);
    engine.setTappedStreams(1u << 2);
    audio.runCycle(64);
    EXPECT_TRUE(tapsOf(0).empty());
    ASSERT_EQ(tapsOf(TapBlock::sumStream).size(), 1u);
    ASSERT_EQ(tapsOf(2).size(), 1u);
    // Sample time also advances through cycles that are not tapped: two cycles of 64 frames came
    // before this one.
    EXPECT_EQ(tapsOf(2)[0].sampleTime, 128);
}

TEST_F(AudioEngineTest, aSlotsPeakIsKeptAcrossCyclesUntilTakenAndLeavesOutSilencedSound) {
    auto level = std::make_shared<ConstantInstrument>(0.5f);
    engine.attach(0, level);
    engine.setGainDb(0, -6.0206f); // half
    audio.runCycle(64);
    // Quieter than the block before and negative, which shows that the peak is the larger
    // magnitude and not the latest value.
    level->setValue(-0.1f);
    audio.runCycle(64);
    // From the first block, 0.5 * 0.5; the second block reached only 0.05.
    EXPECT_NEAR(engine.takePeak(0), 0.25f, 1e-5);
    EXPECT_NEAR(engine.takePeak(0), 0.f, 1e-9) << "taking resets";
    audio.runCycle(64);
    EXPECT_NEAR(engine.takePeak(0), 0.05f, 1e-5);
    EXPECT_EQ(engine.takePeak(1), 0.f);
    // The slot's block is silenced, so the infinity must not show up as a peak.
    level->setInvalidSample(std::numeric_limits<float>::infinity());
    audio.runCycle(64);
    EXPECT_EQ(engine.takePeak(0), 0.f);
}

TEST_F(AudioEngineTest, tapsDeliverEveryBlockInOrderWithItsSampleAndHostTime) {
    engine.attach(4, sineWithNote(64, 100));
    std::vector<std::uint32_t> sizes = {64, 128, 1024, 16};
    for (std::uint32_t frames : sizes) {
        audio.runCycle(frames);
        // Moved after each cycle, so cycle i runs at 100 + 0.01 * i seconds.
        clock.advance(0.01);
    }
    audio.runCycle(10000); // longer than a tap block: tapped in two
    for (int stream : {4, TapBlock::sumStream}) {
        SCOPED_TRACE(stream);
        auto blocks = tapsOf(stream);
        // Four blocks from the short cycles and two from the long one.
        ASSERT_EQ(blocks.size(), 6u);
        std::int64_t sampleTime = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(blocks[i].left.size(), sizes[i]);
            EXPECT_EQ(blocks[i].sampleTime, sampleTime);
            // In nanoseconds: for i = 2, 100.02 seconds become 100,020,000,000.
            EXPECT_EQ(blocks[i].hostTime, std::uint64_t((100 + 0.01 * double(i)) * 1e9));
            sampleTime += sizes[i];
        }
        EXPECT_EQ(blocks[4].left.size(), AudioEngine::tapBlockFrames);
        EXPECT_EQ(blocks[5].left.size(), 10000 - AudioEngine::tapBlockFrames);
        // The four short cycles add up to 1232 frames, where the long cycle begins; its second
        // block starts one full tap block later.
        EXPECT_EQ(blocks[5].sampleTime, sampleTime + AudioEngine::tapBlockFrames);
        // The clock stands still within a cycle, so the second block's host time must be worked
        // out from the frames before it.
        EXPECT_EQ(blocks[5].hostTime - blocks[4].hostTime,
                  std::uint64_t(AudioEngine::tapBlockFrames / 48000.0 * 1e9));
    }
}

TEST_F(AudioEngineTest, rendersLongCyclesInPiecesTheInstrumentAccepts) {
    auto reference = sineWithNote(67, 90);
    std::vector<float> left(10000), right(10000);
    // Rendered in one call outside the engine, as the sound to compare with.
    reference->render(10000, left.data(), right.data());

    auto sine = sineWithNote(67, 90);
    engine.attach(0, sine);
    audio.runCycle(10000);
    EXPECT_EQ(sine->oversizedRenders(), 0);
    EXPECT_GE(sine->renderCalls(), 3u);
    // A match over the whole length shows that the tone runs on across the pieces, with no frame
    // lost or repeated at a seam.
    for (std::uint32_t i = 0; i < 10000; ++i)
        ASSERT_NEAR(audio.outputLeft()[i], left[i], 1e-6) << i;
}

TEST_F(AudioEngineTest, withSlotPausedSilencesOnlyThatSlotWhileFnRuns) {
    auto paused = std::make_shared<ConstantInstrument>(0.5f);
    engine.attach(0, paused);
    engine.attach(1, std::make_shared<ConstantInstrument>(0.25f));
    audio.runCycle(64);
    std::uint64_t callsBefore = paused->renderCalls();

    bool ran = false;
    engine.withSlotPaused(0, [&] {
        ran = true;
        // Rendering from inside the function must work: the cycle passes over the paused slot,
        // does not wait for it, and still plays slot 1.
        audio.runCycle(64);
        EXPECT_EQ(audio.outputLeft()[0], 0.25f);
        EXPECT_EQ(paused->renderCalls(), callsBefore);
    });
    EXPECT_TRUE(ran);
    audio.runCycle(64);
    // Both slots are back at full level without a ramp, 0.5 + 0.25; these values are exact in
    // binary, so equality can be tested.
    EXPECT_EQ(audio.outputLeft()[0], 0.75f);
}

TEST_F(AudioEngineTest, withSlotPausedKeepsARenderingThreadOffTheInstrument) {
    auto sine = sineWithNote(69, 127);
    engine.attach(6, sine);
    std::atomic<bool> done{false};
    std::thread renderThread([&] {
        while (!done.load())
            audio.runCycle(64);
    });

    int restores = 0;
    for (int i = 0; i < 50; ++i) {
        engine.withSlotPaused(6, [&] {
            std::uint64_t before = sine->renderCalls();
            sine->setFullState({{"level", 0.1 * (i % 5)}});
            // Gives the render thread time to break in; an unchanged call count shows that it kept
            // away from the instrument.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            EXPECT_EQ(sine->renderCalls(), before);
            ++restores;
        });
        // Leaves a gap between pauses in which cycles can reach the instrument again.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Must come before the join, since the render thread loops until it sees this flag.
    done.store(true);
    renderThread.join();
    EXPECT_EQ(restores, 50);
    EXPECT_EQ(sine->overlaps(), 0);
    // Without any render calls the checks above would prove nothing.
    EXPECT_GT(sine->renderCalls(), 0u);
}

TEST_F(AudioEngineTest, withSlotPausedRunsAtOnceWhenNothingRenders) {
    // With the engine stopped there is no cycle to wait for, so the function runs before
    // withSlotPaused() returns.
    engine.stop();
    engine.attach(2, std::make_shared<ConstantInstrument>(1.f));
    bool ran = false;
    engine.withSlotPaused(2, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

// Stays inside render() until released, as a plug-in caught in a long computation would.
class StuckInstrument final : public SimInstrument {
public:
    // `stuck` is set by the test to hold the render thread, and `inside` tells the test that the
    // thread has arrived. With `stuck` false, render() passes straight through and gives silence.
    std::atomic<bool> stuck{false};
    std::atomic<bool> inside{false};

protected:
    void renderSound(std::uint32_t frames, float* left, float* right) noexcept override {
        inside.store(true);
        while (stuck.load())
            std::this_thread::yield();
        inside.store(false);
        std::fill_n(left, frames, 0.f);
        std::fill_n(right, frames, 0.f);
    }
};

TEST_F(AudioEngineTest, withSlotPausedNeverRunsFnWhileTheRenderThreadStaysInside) {
    auto stuck = std::make_shared<StuckInstrument>();
    engine.attach(4, stuck);
    stuck->stuck.store(true);
    std::thread renderThread([&] { audio.runCycle(64); });
    // The pause is tried only once the render thread is known to be inside the instrument.
    while (!stuck->inside.load())
        std::this_thread::yield();

    bool ran = false;
    // The instrument is released further down, so this call has to give up by itself: it returns
    // false and leaves the function unrun. A wait without limit would hang the test here.
    bool applied = engine.withSlotPaused(4, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_FALSE(applied);
    EXPECT_EQ(stuck->overlaps(), 0);

    stuck->stuck.store(false);
    renderThread.join();
    // A failed attempt leaves the slot usable: once the render thread is out, the same pause
    // succeeds.
    EXPECT_TRUE(engine.withSlotPaused(4, [&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST_F(AudioEngineTest, aStartTheSystemRefusesLeavesTheEngineStopped) {
    engine.stop();
    EXPECT_FALSE(engine.isRunning());
    // Makes the simulated system refuse the start with this text, which the engine must pass on
    // unchanged.
    audio.startFailure = "The device is gone";
    std::string error;
    EXPECT_FALSE(engine.start(error));
    EXPECT_EQ(error, "The device is gone");
    EXPECT_FALSE(engine.isRunning());

    audio.startFailure.reset();
    // A refused start must not block a later one.
    EXPECT_TRUE(engine.start(error));
    EXPECT_TRUE(engine.isRunning());
    EXPECT_TRUE(audio.runCycle(64));
}

namespace {

// Holds the render thread inside its render() until the test opens the gate.
class GateInstrument final : public SimInstrument {
public:
    // Keeps a reference to the test's variable, because the destructor's thread has to be readable
    // after the instrument is gone.
    explicit GateInstrument(std::thread::id& destroyedOn) : destroyedOn_(destroyedOn) {}
    ~GateInstrument() override { destroyedOn_ = std::this_thread::get_id(); }
    // The render thread sets `entered`, and the test sets `open` to let it leave.
    std::atomic<bool> entered{false}, open{false};

protected:
    void renderSound(std::uint32_t frames, float* left, float* right) noexcept override {
        entered.store(true);
        while (!open.load())
            std::this_thread::yield();
        std::fill(left, left + frames, 0.f);
        std::fill(right, right + frames, 0.f);
    }

private:
    std::thread::id& destroyedOn_;
};

} // namespace

TEST_F(AudioEngineTest, freesADetachedInstanceOnTheMainThreadOnlyOnceTheRenderThreadLetGo) {
    std::thread::id destroyedOn;
    auto gate = std::make_shared<GateInstrument>(destroyedOn);
    // Observes the instance without keeping it alive.
    std::weak_ptr<GateInstrument> watch = gate;
    GateInstrument* raw = gate.get();
    // The test gives up its own share, so the instrument's lifetime depends on the engine alone.
    // The raw pointer stays usable as long as the engine holds the instance.
    engine.attach(0, std::move(gate));

    std::thread renderThread([&] { audio.runCycle(64); });
    while (!raw->entered.load())
        std::this_thread::yield();
    // The slot is empty at once for callers, while the cycle in progress still holds the
    // instrument. Collecting now must therefore free nothing.
    engine.detach(0);
    engine.collect();
    EXPECT_FALSE(watch.expired()); // the cycle under way still plays it
    EXPECT_FALSE(engine.isAttached(0));

    raw->open.store(true);
    renderThread.join();
    EXPECT_FALSE(watch.expired()); // freed by collect(), not by the render thread
    engine.collect();
    EXPECT_TRUE(watch.expired());
    // Destruction can be slow or take locks, so it belongs on the thread that calls collect(), not
    // on the render thread.
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
}

// Notes whether a result in the denormal range comes out as zero inside render().
class DenormalProbe final : public SimInstrument {
public:
    std::atomic<bool> flushed{false};

protected:
    void renderSound(std::uint32_t frames, float* left, float* right) noexcept override {
        // volatile keeps the multiplication at run time, under the floating-point mode of the
        // thread that renders.
        volatile float tiny = 1e-38f;
        volatile float half = tiny * 0.5f; // 5e-39: denormal, or zero when flushed
        flushed.store(half == 0.f);
        std::fill_n(left, frames, 0.f);
        std::fill_n(right, frames, 0.f);
    }
};

TEST_F(AudioEngineTest, denormalsAreFlushedToZeroInsideACycleAndTheThreadsModeIsKeptOutside) {
    auto probe = std::make_shared<DenormalProbe>();
    engine.attach(0, probe);
    audio.runCycle(64);
    EXPECT_TRUE(probe->flushed.load());
    // The cycle ran on this same thread, so repeating the calculation here shows whether its mode
    // was put back.
    volatile float tiny = 1e-38f;
    volatile float half = tiny * 0.5f;
    EXPECT_NE(half, 0.f) << "the render thread's own mode is restored after the cycle";
}

TEST_F(AudioEngineTest, aSlotThatGivesNonFiniteSoundIsSilencedAndTheRestPlayOnUnchanged) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // NaN and both infinities are tried, as a check by magnitude or by sign alone could miss one
    // of them.
    for (float invalid : {nan, inf, -inf}) {
        SCOPED_TRACE(invalid);
        auto broken = std::make_shared<ConstantInstrument>(0.5f);
        broken->setInvalidSample(invalid);
        engine.attach(0, broken);
        engine.attach(1, std::make_shared<ConstantInstrument>(0.25f));
        engine.setMasterVolume(0.5f);
        audio.runCycle(64); // the master volume settles
        ASSERT_TRUE(audio.runCycle(256));
        for (std::uint32_t i = 0; i < 256; ++i) {
            // Only slot 1 is heard, 0.25 * 0.5, in all 256 frames: the broken slot is left out as
            // a whole.
            ASSERT_EQ(audio.outputLeft()[i], 0.125f) << i;
            ASSERT_EQ(audio.outputRight()[i], 0.125f) << i;
        }
        EXPECT_TRUE(engine.takeInvalidOutput(0));
        EXPECT_FALSE(engine.takeInvalidOutput(0)); // told once per block run
        EXPECT_FALSE(engine.takeInvalidOutput(1));
        engine.detach(0);
        engine.detach(1);
        // Runs once with both slots empty before the next value is tried.
        audio.runCycle(64);
    }
}

TEST_F(AudioEngineTest, aSumThatOverflowsNeverReachesTheOutput) {
    // Each slot finite, their sum beyond the largest float.
    for (int slot = 0; slot < 8; ++slot)
        engine.attach(slot, std::make_shared<ConstantInstrument>(3e38f));
    // Eight slots of 3e38 add up to 2.4e39, while the largest float is about 3.4e38.
    ASSERT_TRUE(audio.runCycle(256));
    for (std::uint32_t i = 0; i < 256; ++i) {
        ASSERT_TRUE(std::isfinite(audio.outputLeft()[i])) << i;
        ASSERT_TRUE(std::isfinite(audio.outputRight()[i])) << i;
    }
    // The sum's tap reads before the output stage, so it needs the same guarantee.
    auto sums = tapsOf(TapBlock::sumStream);
    ASSERT_FALSE(sums.empty());
    for (const auto& block : sums)
        for (float v : block.left)
            ASSERT_TRUE(std::isfinite(v));
}

TEST_F(AudioEngineTest, fourOrEightUntappedSlotsReachTheOutputAtTheMasterVolumeWithTheirPeaks) {
    // Nothing tapped and every slot steady: the pass that ends the sum writes the outputs.
    engine.setTappedStreams(0);
    for (int count : {4, 8}) {
        SCOPED_TRACE(count);
        std::vector<std::shared_ptr<ConstantInstrument>> slots;
        float sum = 0;
        for (int slot = 0; slot < count; ++slot) {
            // Multiples of 1/64 add and halve exactly in binary, so the results can be tested for
            // equality: four slots sum to 10/64 and eight to 36/64.
            const float value = float(slot + 1) / 64;
            slots.push_back(std::make_shared<ConstantInstrument>(value));
            engine.attach(slot, slots.back());
            sum += value;
        }
        engine.setMasterVolume(0.5f);
        audio.runCycle(64); // the master volume settles
        // Discards the peaks of the settling cycle, so the values read later come from the
        // compared one.
        for (int slot = 0; slot < count; ++slot)
            engine.takePeak(slot);
        ASSERT_TRUE(audio.runCycle(256));
        for (std::uint32_t i = 0; i < 256; ++i) {
            ASSERT_EQ(audio.outputLeft()[i], sum * 0.5f) << i;
            ASSERT_EQ(audio.outputRight()[i], sum * 0.5f) << i;
        }
        // Peaks are taken before the master volume, so they show the slot's value and not half of
        // it.
        for (int slot = 0; slot < count; ++slot)
            EXPECT_EQ(engine.takePeak(slot), float(slot + 1) / 64) << slot;

        // A broken slot is left out of what was already written; a sum beyond the largest
        // float never reaches the output.
        slots[1]->setInvalidSample(std::numeric_limits<float>::quiet_NaN());
        ASSERT_TRUE(audio.runCycle(256));
        EXPECT_TRUE(engine.takeInvalidOutput(1));
        // Slot 1 contributed 2/64; with four slots 8/64 remain, which the master volume halves to
        // 0.0625.
        for (std::uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(audio.outputLeft()[i], (sum - 2.f / 64) * 0.5f) << i;
        // Loud enough that the sum is checked in full, yet finite: it plays as it is.
        slots[1]->setInvalidSample(3e37f);
        for (auto& slot : slots)
            slot->setValue(3e37f);
        ASSERT_TRUE(audio.runCycle(256));
        // Four slots give 1.2e38 and eight give 2.4e38, both below the largest float, so nothing
        // may be silenced.
        for (std::uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(audio.outputLeft()[i], float(count) * 3e37f * 0.5f) << i;
        for (auto& slot : slots)
            slot->setValue(3e38f);
        ASSERT_TRUE(audio.runCycle(256));
        // Even four slots now exceed the largest float, and the whole block becomes zero instead
        // of being clipped.
        for (std::uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(audio.outputLeft()[i], 0.f) << i;
        for (int slot = 0; slot < count; ++slot)
            engine.detach(slot);
        audio.runCycle(64);
    }
}
