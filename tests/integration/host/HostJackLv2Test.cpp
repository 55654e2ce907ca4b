/*
 * Plays real LV2 instruments through the host, checking one for pitch and decay and eight at once
 * for allocations and locks on the render thread. For the second check the JACK audio system is
 * wrapped in a decorator that forwards each call and slips its own counters between the backend
 * and the host's render callback and observer. The counters are atomics written while rendering
 * and read by the test. The wrapper must be in place before make, which hands it to the host. A
 * last test proves that the lock counter notices the usual blocking calls, since a count of zero
 * means nothing otherwise.
 */
#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "integration/support/LockCounter.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Looked up in the catalogue by idOfUri, which reports a test failure when the plug-in is not
// installed.
constexpr const char* pianoUri = "http://drobilla.net/plugins/mda/Piano";
constexpr const char* jx10Uri = "http://drobilla.net/plugins/mda/JX10";
constexpr const char* dx10Uri = "http://drobilla.net/plugins/mda/DX10";

class HostJackLv2 : public HostJackFixture {
protected:
    HostJackLv2() { plugins = &sharedHost(); }
};

// The JACK audio system, with every render cycle counted on the thread that renders it: its
// frames, and the allocations and locks made inside the host's render callback and the load
// monitor's timing around it.
class CountingAudioSystem final : public AudioSystem {
public:
    explicit CountingAudioSystem(AudioSystem& inner) : inner_(inner) {}

    bool devices(std::vector<AudioDeviceDescription>& out) override { return inner_.devices(out); }
    std::uint32_t defaultOutputDevice() override { return inner_.defaultOutputDevice(); }
    std::uint32_t defaultInputDevice() override { return inner_.defaultInputDevice(); }
    std::optional<double> nominalSampleRate(std::uint32_t device) override {
        return inner_.nominalSampleRate(device);
    }
    std::optional<std::uint32_t> bufferFrameSize(std::uint32_t device) override {
        return inner_.bufferFrameSize(device);
    }
    std::optional<BufferSizeRange> bufferFrameSizeRange(std::uint32_t device) override {
        return inner_.bufferFrameSizeRange(device);
    }
    int setBufferFrameSize(std::uint32_t device, std::uint32_t frames) override {
        return inner_.setBufferFrameSize(device, frames);
    }
    int bindOutput(std::uint32_t device) override { return inner_.bindOutput(device); }
    bool start(RenderCallback& callback, std::string& error) override {
        // The host's callback is stored before the inner system starts, because a cycle may arrive
        // as soon as it does. The inner system only ever sees the counter.
        counter_.inner = &callback;
        return inner_.start(counter_, error);
    }
    std::string stop() override { return inner_.stop(); }
    void setConfigurationChangeHandler(std::function<void()> handler) override {
        inner_.setConfigurationChangeHandler(std::move(handler));
    }
    void setOverloadHandler(std::function<void()> handler) override {
        inner_.setOverloadHandler(std::move(handler));
    }
    std::unique_ptr<InputStream> openInput(std::uint32_t device, InputOpenFailure& failure,
                                           int& status) override {
        return inner_.openInput(device, failure, status);
    }
    void setStoppedMidiHandler(std::function<void(const MidiInputEvent&)> handler) override {
        inner_.setStoppedMidiHandler(std::move(handler));
    }
    void setRenderedMidiHandler(std::function<void()> handler) override {
        inner_.setRenderedMidiHandler(std::move(handler));
    }
    void awaitRenderedMidi() override { inner_.awaitRenderedMidi(); }
    bool setRenderObserver(RenderObserver* observer) override {
        // The observer pointer is a plain field that the render thread reads, so the counter is
        // detached before the pointer changes. A null observer stays detached and reports success;
        // otherwise the counter is attached again around the new one.
        inner_.setRenderObserver(nullptr); // the render thread lets go of the previous one
        observerCounter_.inner = observer;
        return !observer || inner_.setRenderObserver(&observerCounter_);
    }

    std::uint64_t cycles() const { return counter_.cycles.load(); }
    std::uint64_t observedCycles() const { return observerCounter_.cycles.load(); }
    std::uint64_t allocations() const {
        return counter_.allocations.load() + observerCounter_.allocations.load();
    }
    std::uint64_t locks() const { return counter_.locks.load() + observerCounter_.locks.load(); }
    std::uint32_t fewestFrames() const { return counter_.fewestFrames.load(); }
    std::uint32_t mostFrames() const { return counter_.mostFrames.load(); }
    pthread_t renderThread() const { return counter_.thread.load(); }

private:
    // Stands between the backend and the host's callback and measures each cycle. The guards cover
    // the inner call alone, and their counts are read before they go out of scope, so the
    // bookkeeping afterwards is not included.
    struct Counter final : RenderCallback {
        // Render thread: never blocks or allocates.
        void render(AudioCycle& cycle) noexcept override {
            std::size_t allocated = 0, locked = 0;
            {
                AllocationGuard allocationGuard;
                LockScope lockScope;
                inner->render(cycle);
                allocated = allocationGuard.mallocCount();
                locked = lockScope.count();
            }
            allocations.fetch_add(allocated);
            locks.fetch_add(locked);
            // A separate load and store is enough for the minimum and maximum because one render
            // thread at a time writes them. The minimum starts at the largest value, so the first
            // cycle always replaces it.
            if (cycle.frames < fewestFrames.load()) fewestFrames.store(cycle.frames);
            if (cycle.frames > mostFrames.load()) mostFrames.store(cycle.frames);
            thread.store(pthread_self());
            // Raised last, so a reader who sees this cycle counted also sees its allocations and
            // locks.
            cycles.fetch_add(1);
        }

        RenderCallback* inner = nullptr; // set before the system starts calling
        std::atomic<std::uint64_t> cycles{0}, allocations{0}, locks{0};
        std::atomic<std::uint32_t> fewestFrames{std::numeric_limits<std::uint32_t>::max()};
        std::atomic<std::uint32_t> mostFrames{0};
        std::atomic<pthread_t> thread{};
    };

    struct ObserverCounter final : RenderObserver {
        // Render thread: never blocks or allocates.
        void willRender(const AudioCycle& cycle) noexcept override {
            counted([&] { inner->willRender(cycle); });
        }
        // Render thread: never blocks or allocates.
        void didRender(const AudioCycle& cycle) noexcept override {
            counted([&] { inner->didRender(cycle); });
            // Counted only here, so the pair of calls around a render makes one cycle, though
            // allocations and locks are summed over both.
            cycles.fetch_add(1);
        }
        template <class F> void counted(F call) noexcept {
            std::size_t allocated = 0, locked = 0;
            {
                AllocationGuard allocationGuard;
                LockScope lockScope;
                call();
                allocated = allocationGuard.mallocCount();
                locked = lockScope.count();
            }
            allocations.fetch_add(allocated);
            locks.fetch_add(locked);
        }

        RenderObserver* inner = nullptr; // set before the system starts calling
        std::atomic<std::uint64_t> cycles{0}, allocations{0}, locks{0};
    };

    AudioSystem& inner_;
    Counter counter_;
    ObserverCounter observerCounter_;
};

// Changes the server's buffer size, so it has one of its own.
class HostJackRealtime : public HostJackFixture {
protected:
    HostJackRealtime() : HostJackFixture(Server::own) {
        plugins = &sharedHost();
        // The base constructor has already built the rig that the wrapper refers to. The raw
        // pointer is taken before ownership moves to wrappedAudio, and stays valid as long as that
        // holds the wrapper.
        auto counting = std::make_unique<CountingAudioSystem>(rig->audio);
        audio = counting.get();
        wrappedAudio = std::move(counting);
    }

    CountingAudioSystem* audio = nullptr;
};

} // namespace

TEST_F(HostJackLv2, mdaEPianoPlaysInTuneFromAKeyboardAndDecaysAfterTheNoteOff) {
    auto speakers = makeSpeakers();
    auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
    make();
    usePlugin(0, ePianoUri, 0);
    ASSERT_TRUE(startPlaying(*keys, *speakers));

    // A3, sent again should a busy machine lose it.
    std::vector<float> sound;
    std::optional<std::size_t> onset;
    for (int attempt = 0; attempt < 3 && !onset; ++attempt) {
        speakers->restartRecording();
        ASSERT_GE(keys->sendMidi({{0, 0, {0x90, 57, 100}}}).frameTime, 0);
        // Half a second at 48 kHz. If nothing in it is louder than the threshold, onset stays
        // empty and the note is sent again.
        ASSERT_TRUE(loop().waitUntil([&] { return speakers->recordedFrames() >= 24000; }));
        sound = speakers->recorded(0);
        onset = firstAudible(sound, 0.001f);
    }
    ASSERT_TRUE(onset);
    // An onset within the first 0.1 s leaves room for the measurements: the pitch window ends at
    // most at 4800 + 4800 + 8192 = 17792, inside the 24000 recorded frames.
    ASSERT_LT(*onset, 4800u);
    // Starts 0.1 s after the onset to skip the attack. Note 57 is 220 Hz, so the 1 % tolerance
    // allows about 2.2 Hz either way.
    EXPECT_NEAR(fundamentalFrequency(sound, *onset + 4800, 8192, 48000), noteFrequency(57),
                noteFrequency(57) * 0.01);
    const double playing = rms(sound, *onset + 4800, *onset + 9600);
    ASSERT_GT(playing, 0.01);

    ASSERT_TRUE(deliverNote(*keys, {0x80, 57, 0}));
    auto tail = listen(*speakers, 1.0);
    // Looks at the last 0.1 s of the recording only, where the level must have dropped below a
    // hundredth of the playing level, that is by 40 dB.
    EXPECT_LT(rms(tail, tail.size() - 4800, tail.size()), playing * 0.01);
}

TEST_F(HostJackRealtime, eightLv2InstrumentsRenderIn64FrameCyclesWithoutAllocatingOrLocking) {
    // Without working counters the zero checks at the end would pass whatever the code did, so the
    // test is skipped instead.
    if (!AllocationGuard::countsMalloc() || !LockScope::counting())
        GTEST_SKIP() << "allocations and locks are not counted here";
    auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
    auto& h = make(); // on the server's own device
    const char* uris[] = {testSynthUri, ePianoUri, testSynthUri, pianoUri,
                          testSynthUri, jx10Uri,   testSynthUri, dx10Uri};
    for (int i = 0; i < 8; ++i) {
        h.slot(i).setPluginID(idOfUri(uris[i]));
        h.slot(i).setChannel(0);
    }
    h.setBufferSize(64);
    // Asked through the keyboard's client, because JACK's buffer size belongs to the whole server.
    EXPECT_EQ(jack_get_buffer_size(keys->handle()), 64u);
    ASSERT_TRUE(startAndLoad(20));
    ASSERT_TRUE(loop().waitUntil([&] { return connectedToTessiro(*keys, "out"); }));

    // Chords, bends, controllers and releases into every slot while the cycles are counted.
    for (int round = 0; round < 8; ++round) {
        // Roots run from 48 to 69, so the highest chord note is 69 + 7 = 76, well inside the MIDI
        // range of 0 to 127.
        const auto root = std::uint8_t(48 + 3 * round);
        // Every frame offset stays below 64, the length of a cycle here. The bend of 0x50 in the
        // high byte is 0x50 × 128 = 10240, above the centre of 8192 that the later 0x40 restores.
        ASSERT_GE(keys->sendMidi({{0, 3, {0x90, root, 100}},
                                  {0, 20, {0x90, std::uint8_t(root + 4), 90}},
                                  {0, 40, {0x90, std::uint8_t(root + 7), 80}},
                                  {0, 50, {0xE0, 0x00, 0x50}},
                                  {0, 60, {0xB0, 0x01, 0x40}}})
                      .frameTime,
                  0);
        loop().pumpFor(0.05);
        ASSERT_GE(keys->sendMidi({{0, 10, {0x80, root, 0}},
                                  {0, 30, {0x80, std::uint8_t(root + 4), 0}},
                                  {0, 31, {0x80, std::uint8_t(root + 7), 0}},
                                  {0, 32, {0xE0, 0x00, 0x40}}})
                      .frameTime,
                  0);
    }
    // Every instrument sounds: its meter shows it. (A busy machine may lose the chord.)
    auto allSound = [&] {
        return std::all_of(h.slots().begin(), h.slots().end(),
                           [](const auto& s) { return s->meter.level.get() > 0.2f; });
    };
    bool sounding = false;
    for (int attempt = 0; attempt < 3 && !sounding; ++attempt) {
        ASSERT_GE(keys->sendMidi({{0, 0, {0x90, 60, 110}}, {0, 1, {0x90, 67, 110}}}).frameTime, 0);
        sounding = loop().waitUntil(allSound, 2);
    }
    EXPECT_TRUE(sounding) << "some instrument stayed silent";
    // Stopped before the counters are read, so the figures below describe a finished run.
    h.stop();

    // Makes sure that enough cycles were rendered for the zero counts to mean something.
    EXPECT_GT(audio->cycles(), 100u);
    EXPECT_GT(audio->observedCycles(), 100u) << "the load monitor timed them";
    // The smallest and largest cycle both being 64 proves that each counted cycle had that size.
    EXPECT_EQ(audio->fewestFrames(), 64u);
    EXPECT_EQ(audio->mostFrames(), 64u);
    EXPECT_EQ(audio->allocations(), 0u);
    EXPECT_EQ(audio->locks(), 0u);
    // The cycles must have run on the JACK client's own process thread, since the allocations and
    // locks of interest are those made there.
    EXPECT_TRUE(
        pthread_equal(audio->renderThread(), jack_client_thread_id(rig->backend.currentClient())));
}

TEST(HostJackRealtimeCounters, theLockCounterSeesMutexesConditionWaitsAndSemaphores) {
    if (!LockScope::counting()) GTEST_SKIP() << "locks are not counted here";
    std::mutex mutex;
    std::condition_variable condition;
    sem_t semaphore;
    // Starts at 1 so that the sem_wait below returns at once instead of blocking the test.
    sem_init(&semaphore, 0, 1);
    LockScope scope;
    {
        std::unique_lock lock(mutex);
        // Nobody notifies this condition; the one-microsecond limit ends the wait.
        condition.wait_for(lock, std::chrono::microseconds(1));
    }
    sem_wait(&semaphore);
    // One each for the mutex, the condition wait and the semaphore. It is a lower bound because
    // the wait also takes the mutex again, which may be counted too.
    EXPECT_GE(scope.count(), 3u);
    sem_destroy(&semaphore);
}
